import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { IntlProvider } from "use-intl";
import en from "@/i18n/en-US.json";
import zh from "@/i18n/zh-CN.json";
import type { ChatTurnHandlers } from "@/api/sse/reader";
import type { ChatMessage } from "@/model/types";

const api = vi.hoisted(() => ({
  history: [] as unknown[],
  getHistory: vi.fn(),
  createTurn: vi.fn(),
  streamTurn: vi.fn(),
  getTurn: vi.fn(),
  clearHistory: vi.fn(),
  getPersonalization: vi.fn(),
}));
vi.mock("@/api", async (original) => {
  const real = await original<typeof import("@/api")>();
  return {
    ...real,
    chatApi: {
      getHistory: api.getHistory,
      createTurn: api.createTurn,
      streamTurn: api.streamTurn,
      getTurn: api.getTurn,
      clearHistory: api.clearHistory,
    },
    settingsApi: { ...real.settingsApi, getPersonalization: api.getPersonalization },
  };
});
vi.mock("@/components/voice/useVADSTTController", () => ({
  useVADSTTController: () => ({
    state: { isRecording: false, isSpeaking: false },
    startRecording: vi.fn(),
    stopRecording: vi.fn(),
    connect: vi.fn(),
    disconnect: vi.fn(),
  }),
}));

import { QuickChatPanel } from "@/components/chat/QuickChatPanel";

const msg = (m: Partial<ChatMessage>): ChatMessage => ({
  id: "m",
  role: "assistant",
  content: "",
  created_at: "2026-01-01T10:00:00Z",
  ...m,
});

function renderPanel(props: Parameters<typeof QuickChatPanel>[0] = {}) {
  return render(
    <IntlProvider locale="en-US" messages={en}>
      <QuickChatPanel {...props} />
    </IntlProvider>,
  );
}

const bubbles = (testId: string) => screen.queryAllByTestId(testId).map((el) => el.textContent);

beforeEach(() => {
  api.getHistory
    .mockReset()
    .mockImplementation(async () => ({ messages: api.history, has_more: false, chat_id: "c1" }));
  api.createTurn.mockReset();
  api.streamTurn.mockReset();
  api.getTurn.mockReset();
  api.clearHistory.mockReset();
  api.getPersonalization.mockReset().mockRejectedValue(new Error("off"));
  api.history = [];
});
afterEach(() => vi.useRealTimers());

describe("QuickChatPanel", () => {
  it("an empty history shows only the welcome message and no clear button", async () => {
    renderPanel();
    await screen.findByText(en.ChatPanel.welcome);
    expect(bubbles("chat-assistant-message")).toEqual([en.ChatPanel.welcome]);
    expect(screen.queryByTitle(en.ChatPanel.history.clearTitle)).toBeNull();
  });

  it("resumes only the newest reply in progress, shown as the reply and not in the list", async () => {
    api.history = [
      msg({ id: "u1", role: "user", content: "first" }),
      msg({ id: "a1", turn_id: "t1", delivery_status: "streaming", content: "older partial" }),
      msg({ id: "u2", role: "user", content: "second" }),
      msg({ id: "a2", turn_id: "t2", delivery_status: "queued", content: "newer partial" }),
    ];
    let finish!: () => void;
    api.streamTurn.mockImplementation(
      (turnId: string, handlers: ChatTurnHandlers) =>
        new Promise<void>((resolve) => {
          finish = () => {
            handlers.onChunk?.(" and the rest", {});
            handlers.onFinal?.("newer partial and the rest");
            resolve();
          };
        }),
    );
    renderPanel();
    await waitFor(() => expect(api.streamTurn).toHaveBeenCalledTimes(1));
    expect(api.streamTurn.mock.calls[0][0]).toBe("t2");
    expect(screen.getByTestId("chat-streaming-reply").textContent).toContain("newer partial");
    expect(bubbles("chat-assistant-message")).toEqual(["older partial"]);
    expect((screen.getByTestId("chat-input") as HTMLTextAreaElement).disabled).toBe(true);
    await act(async () => finish());
    expect(bubbles("chat-assistant-message")).toEqual(["older partial", "newer partial and the rest"]);
    expect(screen.queryByTestId("chat-streaming-reply")).toBeNull();
  });

  it("sends with Enter, follows the turn and ends a failed reply with the trace id removed", async () => {
    api.createTurn.mockResolvedValue({
      turn_id: "t9",
      assistant_message_id: "a9",
      user_message_id: "u9",
      status: "queued",
    });
    api.streamTurn.mockImplementation(async (_id: string, handlers: ChatTurnHandlers) => {
      handlers.onStatus?.("tool_running", { tool: "kelvra_task_create_task" });
      handlers.onChunk?.("Partial", {});
      handlers.onError?.("boom (trace_id=t1)");
    });
    const onAIResponse = vi.fn();
    renderPanel({ onAIResponse });
    const input = (await screen.findByTestId("chat-input")) as HTMLTextAreaElement;
    await waitFor(() => expect(input.disabled).toBe(false));
    fireEvent.change(input, { target: { value: "   " } });
    fireEvent.keyDown(input, { key: "Enter" });
    expect(api.createTurn).not.toHaveBeenCalled();
    fireEvent.change(input, { target: { value: " plan my day " } });
    fireEvent.keyDown(input, { key: "Enter" });
    await screen.findByText("Something went wrong: boom");
    expect(api.createTurn).toHaveBeenCalledWith({ message: "plan my day" });
    expect(screen.getByTestId("chat-user-message").dataset.messageId).toBe("u9");
    await waitFor(() => expect(onAIResponse).toHaveBeenCalledTimes(1));
    expect(onAIResponse.mock.calls[0][0]).toBe("Something went wrong: boom");
  });

  it("a suspended turn adds its message as a finished reply; a pending action with autoSubmit is sent once", async () => {
    api.createTurn.mockResolvedValue({
      turn_id: "t3",
      assistant_message_id: "a3",
      user_message_id: "u3",
      status: "queued",
    });
    api.streamTurn.mockImplementation(async (_id: string, handlers: ChatTurnHandlers) => {
      handlers.onSuspend?.("Waiting for your approval on the device.", "");
    });
    const consumed = vi.fn();
    const action = {
      prompt: "Break this task down",
      context: { task_id: "k1", task_title: "Report" },
      autoSubmit: true,
    };
    const view = renderPanel({ pendingAction: action, onPendingActionConsumed: consumed });
    await screen.findByText("Waiting for your approval on the device.");
    view.rerender(
      <IntlProvider locale="en-US" messages={en}>
        <QuickChatPanel pendingAction={action} onPendingActionConsumed={consumed} />
      </IntlProvider>,
    );
    expect(api.createTurn).toHaveBeenCalledTimes(1);
    expect(api.createTurn).toHaveBeenCalledWith({
      message: "Break this task down",
      context: { task_id: "k1", task_title: "Report" },
    });
    expect(consumed).toHaveBeenCalledTimes(1);
    expect(screen.getByTestId("chat-context-bar").textContent).toContain("Report");
  });

  it("a failed send before a turn exists shows the connection notice and frees the composer", async () => {
    api.createTurn.mockRejectedValue(new TypeError("Failed to fetch"));
    vi.spyOn(console, "error").mockImplementation(() => {});
    renderPanel();
    const input = (await screen.findByTestId("chat-input")) as HTMLTextAreaElement;
    await waitFor(() => expect(input.disabled).toBe(false));
    fireEvent.change(input, { target: { value: "hello" } });
    fireEvent.click(screen.getByTestId("chat-send"));
    await screen.findByText(en.ChatPanel.disconnected.error);
    expect(input.disabled).toBe(false);
    expect(screen.queryByTestId("chat-streaming-reply")).toBeNull();
  });

  it.each([
    ["the event request fails", () => Promise.reject(new TypeError("Failed to fetch")), true],
    ["the stream ends without the reply", () => Promise.resolve(), false],
  ])("a torn stream (%s) ends in the retry state, and the retry picks the turn up", async (_n, end, notice) => {
    api.createTurn.mockResolvedValue({
      turn_id: "t5",
      assistant_message_id: "a5",
      user_message_id: "u5",
      status: "queued",
    });
    api.streamTurn.mockImplementationOnce(async (_id: string, handlers: ChatTurnHandlers) => {
      handlers.onStatus?.("planning", {});
      handlers.onChunk?.("Half a rep", {});
      return end();
    });
    vi.spyOn(console, "error").mockImplementation(() => {});
    renderPanel();
    const input = (await screen.findByTestId("chat-input")) as HTMLTextAreaElement;
    await waitFor(() => expect(input.disabled).toBe(false));
    fireEvent.change(input, { target: { value: "hello" } });
    fireEvent.click(screen.getByTestId("chat-send"));
    const retry = await screen.findByTestId("chat-retry-reply");
    expect(screen.getByTestId("chat-streaming-reply").textContent).toContain("Half a rep");
    expect(screen.queryByText(en.ChatPanel.streaming.replying)).toBeNull();
    expect(screen.queryByTestId("chat-status-line")).toBeNull();
    expect(input.disabled).toBe(false);
    expect(screen.queryAllByText(en.ChatPanel.disconnected.continues)).toHaveLength(notice ? 1 : 0);

    // The service still runs the turn: the reloaded history resumes it to its end.
    api.history = [
      msg({ id: "u5", role: "user", content: "hello" }),
      msg({ id: "a5", turn_id: "t5", delivery_status: "streaming", content: "Half a rep" }),
    ];
    api.streamTurn.mockImplementationOnce(async (_id: string, handlers: ChatTurnHandlers) => {
      handlers.onFinal?.("Half a reply, whole now");
    });
    fireEvent.click(retry);
    await waitFor(() => expect(bubbles("chat-assistant-message")).toContain("Half a reply, whole now"));
    expect(screen.queryByTestId("chat-streaming-reply")).toBeNull();
  });

  it("a retry while the service is still away keeps the conversation and the retry", async () => {
    api.history = [
      msg({ id: "u1", role: "user", content: "hi" }),
      msg({ id: "a1", turn_id: "t1", delivery_status: "streaming", content: "Par" }),
    ];
    api.streamTurn.mockResolvedValueOnce(undefined);
    vi.spyOn(console, "error").mockImplementation(() => {});
    renderPanel();
    const retry = await screen.findByTestId("chat-retry-reply");
    api.getHistory.mockRejectedValue(new TypeError("Failed to fetch"));
    fireEvent.click(retry);
    await waitFor(() => expect(api.getHistory).toHaveBeenCalledTimes(2));
    await act(async () => {});
    expect(screen.getByTestId("chat-streaming-reply").textContent).toContain("Par");
    expect(screen.getByTestId("chat-retry-reply")).toBeTruthy();
    expect(bubbles("chat-user-message")).toEqual(["hi"]);
  });

  it("the welcome message speaks the language in effect, also after a switch", async () => {
    const view = renderPanel();
    await screen.findByText(en.ChatPanel.welcome);
    view.rerender(
      <IntlProvider locale="zh-CN" messages={zh}>
        <QuickChatPanel />
      </IntlProvider>,
    );
    expect(bubbles("chat-assistant-message")).toEqual([zh.ChatPanel.welcome]);
  });

  it("offers to finish the assistant's setup while it is not completed, even before any reply", async () => {
    api.getPersonalization.mockResolvedValue({
      setup_completed: false,
      missing_core_fields: [],
      suggested_template: "",
    });
    renderPanel();
    // Its name is the text it shows; the missing setup is its description.
    const trigger = await screen.findByRole("button", { name: en.PersonalizationNotice.trigger.button });
    const described = trigger.getAttribute("aria-describedby") ?? "";
    expect(document.getElementById(described)?.textContent).toBe(en.PersonalizationNotice.trigger.ariaLabel);
  });

  it("two device runs with the same run id leave one entry, the later one", async () => {
    api.createTurn.mockResolvedValue({
      turn_id: "t4",
      assistant_message_id: "a4",
      user_message_id: "u4",
      status: "queued",
    });
    api.streamTurn.mockImplementation(async (_id: string, handlers: ChatTurnHandlers) => {
      handlers.onArtifact?.({
        artifact_type: "device_run",
        run_id: "r1",
        device_id: "d1",
        status: "running",
        title: "ls",
      });
      handlers.onArtifact?.({
        artifact_type: "device_run",
        run_id: "r1",
        device_id: "d1",
        status: "completed",
        title: "ls -la",
      });
      handlers.onFinal?.("Listed.");
    });
    api.getTurn.mockResolvedValue({ turn_id: "t4", status: "completed" });
    renderPanel();
    const input = (await screen.findByTestId("chat-input")) as HTMLTextAreaElement;
    await waitFor(() => expect(input.disabled).toBe(false));
    fireEvent.change(input, { target: { value: "list files" } });
    fireEvent.keyDown(input, { key: "Enter" });
    await screen.findByText("Listed.");
    const runs = screen.getByTestId("device-runs");
    expect(runs.textContent).toContain("Command runs (1)");
  });

  it("scrolling to the top loads the older page in front; an empty page ends the paging", async () => {
    api.getHistory
      .mockReset()
      .mockResolvedValueOnce({
        messages: [msg({ id: "m3", role: "user", content: "third" }), msg({ id: "m4", content: "fourth" })],
        has_more: true,
      })
      .mockResolvedValueOnce({
        messages: [msg({ id: "m1", role: "user", content: "first" }), msg({ id: "m2", content: "second" })],
        has_more: true,
      })
      .mockResolvedValueOnce({ messages: [], has_more: true });
    renderPanel();
    await screen.findByText("fourth");
    const list = screen.getByTestId("chat-messages");
    list.scrollTop = 0;
    fireEvent.scroll(list);
    await screen.findByText("first");
    expect(api.getHistory).toHaveBeenLastCalledWith({ limit: 20, before_id: "m3" });
    expect(screen.getAllByTestId(/chat-(user|assistant)-message/).map((el) => el.textContent)).toEqual([
      "first",
      "second",
      "third",
      "fourth",
    ]);
    fireEvent.scroll(list);
    await waitFor(() => expect(api.getHistory).toHaveBeenLastCalledWith({ limit: 20, before_id: "m1" }));
    fireEvent.scroll(list);
    await new Promise((r) => setTimeout(r, 20));
    expect(api.getHistory).toHaveBeenCalledTimes(3);
  });
});

describe("device runs waiting on the user", () => {
  it("a finished turn whose history still shows a running run reloads at most every 2.5 s", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    api.history = [
      msg({ id: "u1", role: "user", content: "run it" }),
      msg({
        id: "a1",
        turn_id: "t1",
        delivery_status: "completed",
        content: "Running.",
        artifacts: [{ artifact_type: "device_run", run_id: "r1", device_id: "d1", status: "running" }],
      }),
    ];
    api.getTurn.mockResolvedValue({ turn_id: "t1", status: "completed" });
    renderPanel();
    await screen.findByText("Running.");
    await act(() => vi.advanceTimersByTimeAsync(100));
    const loadsSoon = api.getHistory.mock.calls.length;
    expect(loadsSoon).toBeLessThanOrEqual(2);
    await act(() => vi.advanceTimersByTimeAsync(10000));
    expect(api.getHistory.mock.calls.length).toBeLessThanOrEqual(loadsSoon + 5);
    expect(api.getTurn.mock.calls.length).toBeGreaterThanOrEqual(3);
  });

  it("a turn awaiting input with a running run reloads the history to pick the turn up again", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    api.history = [
      msg({ id: "u1", role: "user", content: "run it" }),
      msg({
        id: "a1",
        turn_id: "t1",
        delivery_status: "completed",
        content: "Waiting.",
        artifacts: [{ artifact_type: "device_run", run_id: "r1", device_id: "d1", status: "queued" }],
      }),
    ];
    api.getTurn.mockResolvedValue({ turn_id: "t1", status: "awaiting_input" });
    renderPanel();
    await screen.findByText("Waiting.");
    // The run was approved: the service now reports the turn as streaming again.
    api.history = [api.history[0], msg({ id: "a1", turn_id: "t1", delivery_status: "streaming", content: "Waiting." })];
    api.streamTurn.mockImplementation(async (_id: string, handlers: ChatTurnHandlers) =>
      handlers.onFinal?.("Done on the device."),
    );
    await act(() => vi.advanceTimersByTimeAsync(6000));
    await screen.findByText("Done on the device.");
    expect(api.streamTurn.mock.calls[0][0]).toBe("t1");
  });
});
