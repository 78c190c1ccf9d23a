import { describe, expect, it, vi } from "vitest";
import { fireEvent, render, screen } from "@testing-library/react";
import { IntlProvider } from "use-intl";
import { MemoryRouter } from "react-router";
import { ENGLISH_MESSAGES } from "@/locale/catalogs";

const api = vi.hoisted(() => ({
  notificationApi: {
    list: vi.fn(async () => ({ notifications: [], unread_count: 120 })),
    getStreamUrl: () => "http://127.0.0.1:9/api/v1/notifications/stream",
    markRead: vi.fn(),
    markSingleRead: vi.fn(),
  },
  settingsApi: { getPreferences: vi.fn(async () => ({})) },
  taskApi: { snooze: vi.fn(), list: vi.fn() },
  uploadsApi: { presign: vi.fn() },
  runtimeFetch: vi.fn(),
  ApiError: class extends Error {},
}));
vi.mock("@/api", () => api);

import { Topbar } from "@/pages/today/top-bar/Topbar";
import { DEFAULT_AVATAR_URL } from "@/pages/today/top-bar/defaultAvatar";

function show(props: Partial<Parameters<typeof Topbar>[0]> = {}) {
  return render(
    <IntlProvider locale="en-US" messages={ENGLISH_MESSAGES} timeZone="UTC">
      <MemoryRouter>
        <Topbar
          greetingTitle="Good morning, Mia"
          statusLabel="Ready"
          companionHref="/companion"
          onEnergyToggle={() => {}}
          {...props}
        />
      </MemoryRouter>
    </IntlProvider>,
  );
}

describe("the Today top bar", () => {
  it("draws the built-in avatar locally when the person has none, and caps the badge", async () => {
    show();
    const img = screen.getByAltText("Avatar") as HTMLImageElement;
    expect(img.getAttribute("src")).toBe(DEFAULT_AVATAR_URL);
    expect(DEFAULT_AVATAR_URL.startsWith("data:image/svg+xml")).toBe(true);
    expect((await screen.findByTestId("notification-badge")).textContent).toBe("99+");
  });

  it("marks the stored language, switches on a pick and closes the menu", () => {
    const onLocaleChange = vi.fn();
    show({ uiLocale: "es-ES", onLocaleChange });
    fireEvent.click(screen.getByTestId("topbar-avatar"));
    const spanish = screen.getByRole("menuitemradio", { name: /Español/ });
    expect(spanish.getAttribute("aria-checked")).toBe("true");
    fireEvent.click(screen.getByRole("menuitemradio", { name: /Français/ }));
    expect(onLocaleChange).toHaveBeenCalledWith("fr-FR");
    expect(screen.queryByTestId("topbar-menu")).toBeNull();
  });

  it("disables every language while a change is saving", () => {
    show({ uiLocale: "en-US", isLocaleUpdating: true });
    fireEvent.click(screen.getByTestId("topbar-avatar"));
    const items = screen.getAllByRole("menuitemradio").filter((el) => el.hasAttribute("data-locale"));
    expect(items).toHaveLength(4);
    for (const item of items) {
      expect(item.getAttribute("aria-disabled")).toBe("true");
      expect(item.textContent).toContain("Saving...");
    }
  });
});
