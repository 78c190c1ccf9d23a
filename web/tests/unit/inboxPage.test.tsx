import { beforeEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { IntlProvider } from "use-intl";
import { MemoryRouter } from "react-router";
import { ENGLISH_MESSAGES } from "@/locale/catalogs";

const api = vi.hoisted(() => ({
  inboxApi: { list: vi.fn(), create: vi.fn(), get: vi.fn(), update: vi.fn(), delete: vi.fn() },
  taskApi: { get: vi.fn(), decompose: vi.fn(), update: vi.fn() },
}));
vi.mock("@/api", () => api);
vi.mock("@/components/ai-modal/AiHelperModal", () => ({ AiHelperModal: () => null }));

import { InboxPage } from "@/pages/inbox/InboxPage";
import { afterDoubleClickInterval } from "./helpers/press";

const item = (content: string, category = "pending") => ({
  id: "i1",
  content,
  category,
  source: "text",
  created_at: "2026-12-14T09:00:00Z",
});

// The stored item; every list load hands out new objects of it, as the service's replies do.
let stored = item("Buy a card");

function show() {
  render(
    <IntlProvider locale="en-US" messages={ENGLISH_MESSAGES} timeZone="UTC">
      <MemoryRouter initialEntries={["/inbox"]}>
        <InboxPage />
      </MemoryRouter>
    </IntlProvider>,
  );
}

const field = () => screen.getByTestId("inbox-detail-content") as HTMLTextAreaElement;

async function openTheItem() {
  fireEvent.click(await screen.findByTestId("inbox-card"));
  await screen.findByTestId("inbox-detail-content");
}

// A request that stays open until the test settles it.
function held<T>() {
  let settle!: (value: T) => void;
  const promise = new Promise<T>((resolve) => (settle = resolve));
  return { promise, settle };
}

beforeEach(() => {
  vi.clearAllMocks();
  stored = item("Buy a card");
  api.inboxApi.list.mockImplementation(async ({ category }: { category?: string }) => {
    const items = !category || category === stored.category ? [{ ...stored }] : [];
    return { items, unprocessed_count: items.length };
  });
});

describe("inbox item editor", () => {
  it("keeps what was typed after a failed save through a list reload, and shows the item once it is saved", async () => {
    show();
    await openTheItem();
    fireEvent.change(field(), { target: { value: "Buy a card and a stamp" } });
    api.inboxApi.update.mockRejectedValueOnce(new Error("503"));
    await act(async () => fireEvent.click(screen.getByTestId("inbox-detail-save")));

    // A filter chip loads the list again: the same item, as a new object.
    await act(async () => fireEvent.click(screen.getByTestId("inbox-filter-pending")));
    await waitFor(() =>
      expect(api.inboxApi.list).toHaveBeenLastCalledWith({ category: "pending", include_processed: false }),
    );
    expect(field().value).toBe("Buy a card and a stamp");

    // Saved: the fields show the item as the service stored it, and nothing is left to save.
    await afterDoubleClickInterval();
    api.inboxApi.update.mockImplementationOnce(async (_id: string, body: { content: string }) => {
      stored = { ...stored, content: body.content.replace(" and a stamp", " and stamps") };
      return { ...stored };
    });
    await act(async () => fireEvent.click(screen.getByTestId("inbox-detail-save")));
    expect(field().value).toBe("Buy a card and stamps");
    expect(screen.queryByTestId("inbox-detail-save")).toBeNull();

    // Untouched fields follow a change made elsewhere.
    stored = { ...stored, content: "Buy two cards" };
    await act(async () => fireEvent.click(screen.getByTestId("inbox-filter-all")));
    await waitFor(() => expect(field().value).toBe("Buy two cards"));
  });

  it("keeps the editor and what was typed when a filter leaves the item out of the list", async () => {
    show();
    await openTheItem();
    fireEvent.change(field(), { target: { value: "Buy a card and a stamp" } });
    api.inboxApi.update.mockRejectedValueOnce(new Error("503"));
    await act(async () => fireEvent.click(screen.getByTestId("inbox-detail-save")));

    await act(async () => fireEvent.click(screen.getByTestId("inbox-filter-idea")));
    await waitFor(() =>
      expect(api.inboxApi.list).toHaveBeenLastCalledWith({ category: "idea", include_processed: false }),
    );
    await waitFor(() => expect(screen.queryByTestId("inbox-card")).toBeNull());
    expect(field().value).toBe("Buy a card and a stamp");

    // Saved while hidden: the editor shows the stored item with nothing left to save.
    await afterDoubleClickInterval();
    api.inboxApi.update.mockImplementationOnce(async (_id: string, body: { content: string }) => {
      stored = { ...stored, content: body.content };
      return { ...stored };
    });
    await act(async () => fireEvent.click(screen.getByTestId("inbox-detail-save")));
    expect(field().value).toBe("Buy a card and a stamp");
    expect(screen.queryByTestId("inbox-detail-save")).toBeNull();
  });

  it("sends one save however often Save is pressed while it runs", async () => {
    show();
    await openTheItem();
    fireEvent.change(field(), { target: { value: "Buy a card today" } });
    const request = held<ReturnType<typeof item>>();
    api.inboxApi.update.mockReturnValue(request.promise);
    const save = screen.getByTestId("inbox-detail-save");
    fireEvent.click(save);
    fireEvent.click(save);
    await act(async () => fireEvent.click(save));
    expect(api.inboxApi.update).toHaveBeenCalledTimes(1);
    await act(async () => request.settle(item("Buy a card today")));
    expect(screen.queryByTestId("inbox-detail-save")).toBeNull();
  });

  it("makes one task however often its button is pressed while the first press runs", async () => {
    stored = item("Write the report", "task");
    show();
    const request = held<ReturnType<typeof item>>();
    api.inboxApi.get.mockReturnValue(request.promise);
    const button = await screen.findByTestId("inbox-card-decompose");
    fireEvent.click(button);
    await act(async () => fireEvent.click(button));
    expect(api.inboxApi.get).toHaveBeenCalledTimes(1);
    api.taskApi.decompose.mockResolvedValue({ task: { id: "t1" } });
    api.taskApi.update.mockResolvedValue({});
    await act(async () => request.settle(item("Write the report", "task")));
    expect(api.taskApi.decompose).toHaveBeenCalledTimes(1);
  });
});
