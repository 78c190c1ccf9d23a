import { describe, expect, it, vi } from "vitest";
import { render, screen } from "@testing-library/react";
import { IntlProvider } from "use-intl";
import { ENGLISH_MESSAGES } from "@/locale/catalogs";
import { hotlineTarget, iconNameFor, institutionTarget } from "@/pages/crisis/resources";
import CrisisPage from "@/pages/crisis/Page";
import { jsonResponse, stubFetch } from "./helpers/stubFetch";

const renderPage = () =>
  render(
    <IntlProvider locale="en-US" messages={ENGLISH_MESSAGES} timeZone="UTC">
      <CrisisPage />
    </IntlProvider>,
  );

describe("crisis resources", () => {
  it.each([
    ["tel:+86-400-161-9995", "tel:+86-400-161-9995"],
    ["400-161-9995", "tel:400-161-9995"],
    ["+86 400 161", undefined],
    ["", undefined],
    [null, undefined],
  ])("hotline %j dials %j", (contact, target) => expect(hotlineTarget(contact)).toBe(target));

  it.each([
    ["https://example.org/help", "https://example.org/help"],
    ["www.example.org", undefined],
    ["httpx://example.org", undefined],
    [null, undefined],
  ])("institution %j opens %j", (contact, target) => expect(institutionTarget(contact)).toBe(target));

  it("an unknown icon shows the default of its kind", () => {
    expect(iconNameFor({ icon: "rocket" }, "hotline")).toBe("phone");
    expect(iconNameFor({ icon: "rocket" }, "institution")).toBe("map-pin");
    expect(iconNameFor({}, "self_help")).toBe("heart");
    expect(iconNameFor({ icon: "trees" }, "self_help")).toBe("trees");
  });

  it("shows its own resources when the service cannot be reached", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    stubFetch(() => Promise.reject(new TypeError("Failed to fetch")));
    renderPage();
    expect(await screen.findByText("National psychological support hotline (400-161-9995)")).toBeTruthy();
    expect(screen.getByText("Lifeline (400-821-1215)")).toBeTruthy();
    expect(screen.getAllByTestId("crisis-institution")).toHaveLength(1);
    expect(screen.getAllByTestId("crisis-tip")).toHaveLength(2);
    expect(screen.getByTestId("crisis-disclaimer").textContent).toMatch(/^This app is only a self-management tool/);
    expect(console.error).toHaveBeenCalledWith("Failed to fetch crisis resources:", expect.anything());
  });

  it("a list missing from the reply shows nothing", async () => {
    stubFetch(() =>
      jsonResponse({ hotlines: [{ type: "hotline", name: "Line", contact: "123", icon: "x" }], disclaimer: "d" }),
    );
    renderPage();
    expect(await screen.findByText("Line (123)")).toBeTruthy();
    expect(screen.queryAllByTestId("crisis-institution")).toHaveLength(0);
    expect(screen.queryAllByTestId("crisis-tip")).toHaveLength(0);
  });
});
