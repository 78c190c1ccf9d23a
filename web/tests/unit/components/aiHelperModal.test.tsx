import { beforeEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { IntlProvider } from "use-intl";
import en from "@/i18n/en-US.json";

const api = vi.hoisted(() => ({ create: vi.fn(), ingest: vi.fn(), redirect: vi.fn() }));
const voice = vi.hoisted(() => ({
  options: undefined as undefined | { onTranscription?: (r: { text: string }) => void; onError?: (e: string) => void },
  connect: vi.fn(),
  disconnect: vi.fn(),
}));
vi.mock("@/api", async (original) => {
  const real = await original<typeof import("@/api")>();
  return {
    ...real,
    inboxApi: { create: api.create },
    uploadsApi: { ...real.uploadsApi, ingest: api.ingest, presign: () => Promise.reject(new Error("no")) },
    redirectToLoginOnce: api.redirect,
  };
});
vi.mock("@/components/voice/useVADSTTController", () => ({
  useVADSTTController: (options: typeof voice.options) => {
    voice.options = options;
    return {
      state: { isRecording: false, isSpeaking: false },
      startRecording: vi.fn(),
      stopRecording: vi.fn(),
      connect: voice.connect,
      disconnect: voice.disconnect,
    };
  },
}));
vi.mock("@/components/chat/QuickChatPanel", () => ({
  QuickChatPanel: () => <div data-testid="chat-stub">conversation kept</div>,
}));

import { press } from "../helpers/press";
import { AiHelperModal, type AiHelperTab } from "@/components/ai-modal/AiHelperModal";
import { QuickTimerProvider } from "@/components/quick-timer";

function renderModal(open: boolean, tab: AiHelperTab, onClose = vi.fn()) {
  const ui = (o: boolean, t: AiHelperTab) => (
    <IntlProvider locale="en-US" messages={en}>
      <QuickTimerProvider>
        <AiHelperModal open={o} activeTab={t} onClose={onClose} onTabChange={vi.fn()} />
      </QuickTimerProvider>
    </IntlProvider>
  );
  const view = render(ui(open, tab));
  return { ...view, onClose, set: (o: boolean, t: AiHelperTab) => view.rerender(ui(o, t)) };
}

beforeEach(() => {
  api.create.mockReset();
  api.ingest.mockReset();
  api.redirect.mockReset();
  voice.connect.mockReset();
  voice.disconnect.mockReset();
});

const field = () => screen.getByTestId("capture-input") as HTMLTextAreaElement;

describe("AiHelperModal capture", () => {
  it("a capture of blanks shows the required error and sends nothing; Ctrl+Enter saves and closes", async () => {
    const { onClose } = renderModal(true, "capture");
    expect(document.activeElement).toBe(field());
    fireEvent.change(field(), { target: { value: "   " } });
    fireEvent.keyDown(field(), { key: "Enter", ctrlKey: true });
    expect(screen.getByTestId("capture-error").textContent).toBe(en.AiHelperModal.capture.errors.required);
    expect(api.create).not.toHaveBeenCalled();
    api.create.mockResolvedValue({ id: "i1" });
    fireEvent.change(field(), { target: { value: "  buy milk " } });
    expect(screen.queryByTestId("capture-error")).toBeNull();
    fireEvent.keyDown(field(), { key: "Enter", ctrlKey: true });
    await waitFor(() => expect(onClose).toHaveBeenCalled());
    expect(api.create).toHaveBeenCalledWith({ content: "buy milk", category: "idea", source: "quick_capture" });
  });

  it("a failed save keeps the text and shows the error", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    api.create.mockRejectedValue(new Error("inbox_full"));
    const { onClose } = renderModal(true, "capture");
    fireEvent.change(field(), { target: { value: "idea" } });
    fireEvent.click(screen.getByTestId("capture-submit"));
    await screen.findByText("inbox_full");
    expect(field().value).toBe("idea");
    expect(onClose).not.toHaveBeenCalled();
  });

  it("closing and reopening empties the capture but keeps the chat; the voice connection follows the open flag", async () => {
    const view = renderModal(true, "capture");
    expect(voice.connect).toHaveBeenCalled();
    fireEvent.change(field(), { target: { value: "draft" } });
    view.set(false, "capture");
    expect(voice.disconnect).toHaveBeenCalled();
    view.set(true, "capture");
    expect(field().value).toBe("");
    expect(screen.getByTestId("chat-stub").textContent).toBe("conversation kept");
  });

  it("joins transcripts on a new line on the capture tab and drops them on another tab; a 401 voice error goes to sign-in", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const view = renderModal(true, "capture");
    fireEvent.change(field(), { target: { value: "note" } });
    act(() => voice.options!.onTranscription!({ text: " spoken " }));
    expect(field().value).toBe("note\nspoken");
    view.set(true, "chat");
    act(() => voice.options!.onTranscription!({ text: "lost" }));
    expect(field().value).toBe("note\nspoken");
    act(() => voice.options!.onError!("401 not_authenticated"));
    expect(api.redirect).toHaveBeenCalledTimes(1);
  });

  it("dropping two files uploads only the first and announces it to the chat", async () => {
    api.ingest.mockResolvedValue({ job_id: "j1", status: "processing", file_path: "uploads/u/1/a.png" });
    const heard: unknown[] = [];
    const listener = (e: Event) => heard.push((e as CustomEvent).detail);
    window.addEventListener("kelvra-upload-ingested", listener);
    renderModal(true, "capture");
    const a = new File(["a"], "a.png", { type: "image/png" });
    const b = new File(["b"], "b.png", { type: "image/png" });
    fireEvent.drop(field(), { dataTransfer: { types: ["Files"], files: [a, b] } });
    await waitFor(() => expect(heard.length).toBe(1));
    window.removeEventListener("kelvra-upload-ingested", listener);
    expect(api.ingest).toHaveBeenCalledTimes(1);
    expect(api.ingest.mock.calls[0][0]).toBe(a);
    expect(heard[0]).toEqual({
      attachment: {
        filename: "a.png",
        content_type: "image/png",
        job_id: "j1",
        status: "processing",
        file_path: "uploads/u/1/a.png",
      },
    });
    await screen.findByText("a.png");
  });

  it("a mouse press on the backdrop closes; one inside does not", async () => {
    const { onClose } = renderModal(true, "timer");
    for (const inside of [screen.getByRole("dialog"), screen.getByText(en.AiHelperModal.timer.hint)]) {
      press(inside);
      await act(() => new Promise((resolve) => setTimeout(resolve, 20)));
    }
    expect(onClose).not.toHaveBeenCalled();
    press(screen.getByTestId("ai-helper-modal"));
    await waitFor(() => expect(onClose).toHaveBeenCalledTimes(1));
  });
});
