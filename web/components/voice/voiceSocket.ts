// One voice socket: opens once, parses JSON messages, reports closes by the close table and
// opens again 3 s after a close it did not ask for (unless the service refused the session).
import { describeVoiceClose, RECONNECT_DELAY_MS, type VoiceCloseOutcome } from "./closeCodes";

export interface VoiceSocketHandlers {
  onOpen?: () => void;
  onMessage?: (message: Record<string, unknown>) => void;
  /** A socket error event (the close that follows reports the close table's text). */
  onSocketError?: () => void;
  /** Every close; `outcome` is present only for a close the page did not ask for. */
  onClose?: (outcome: VoiceCloseOutcome | undefined) => void;
  onCreateFailed?: (err: unknown) => void;
}

export class VoiceSocket {
  private ws: WebSocket | null = null;
  private reconnectTimer: ReturnType<typeof setTimeout> | null = null;

  constructor(
    private readonly url: () => string,
    private readonly parseErrorLog: string,
    private readonly handlers: VoiceSocketHandlers,
  ) {}

  get open(): boolean {
    return this.ws?.readyState === WebSocket.OPEN;
  }

  /** Opens the socket unless one is open or opening. Returns false when it could not be created. */
  connect(): boolean {
    if (this.ws && (this.ws.readyState === WebSocket.OPEN || this.ws.readyState === WebSocket.CONNECTING)) return true;
    this.cancelReconnect();
    let ws: WebSocket;
    try {
      ws = new WebSocket(this.url());
    } catch (err) {
      this.handlers.onCreateFailed?.(err);
      return false;
    }
    ws.binaryType = "arraybuffer";
    this.ws = ws;
    ws.onopen = () => {
      if (this.ws === ws) this.handlers.onOpen?.();
    };
    ws.onerror = () => {
      if (this.ws === ws) this.handlers.onSocketError?.();
    };
    ws.onmessage = (event) => {
      if (this.ws !== ws) return;
      let message: unknown;
      try {
        message = JSON.parse(
          typeof event.data === "string" ? event.data : new TextDecoder().decode(event.data as ArrayBuffer),
        );
      } catch (err) {
        console.error(this.parseErrorLog, err);
        return;
      }
      if (message && typeof message === "object" && !Array.isArray(message))
        this.handlers.onMessage?.(message as Record<string, unknown>);
    };
    ws.onclose = (event) => {
      if (this.ws !== ws) return;
      this.ws = null;
      const outcome = describeVoiceClose(event.code, event.reason);
      this.handlers.onClose?.(outcome);
      if (outcome.reconnect) this.reconnectTimer = setTimeout(() => this.connect(), RECONNECT_DELAY_MS);
    };
    return true;
  }

  send(data: string | ArrayBuffer | ArrayBufferView): boolean {
    if (!this.ws || this.ws.readyState !== WebSocket.OPEN) return false;
    this.ws.send(data as ArrayBuffer);
    return true;
  }

  /** Closes the socket on the page's behalf: no error is reported and nothing reconnects. */
  disconnect(): void {
    this.cancelReconnect();
    const ws = this.ws;
    this.ws = null;
    if (!ws) return;
    ws.onopen = ws.onmessage = ws.onerror = ws.onclose = null;
    try {
      ws.close(1000);
    } catch {
      // already closing
    }
    this.handlers.onClose?.(undefined);
  }

  private cancelReconnect(): void {
    if (this.reconnectTimer !== null) clearTimeout(this.reconnectTimer);
    this.reconnectTimer = null;
  }
}
