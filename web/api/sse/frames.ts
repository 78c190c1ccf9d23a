// Server-sent event framing: text pieces in, frames out. Pure and incremental.

export interface SseFrame {
  /** The frame's "id:" value, when it has one. */
  id: string | undefined;
  /** The data lines joined with "\n", or undefined when the frame has no data line. */
  data: string | undefined;
}

export function parseFrame(text: string): SseFrame {
  let id: string | undefined;
  const data: string[] = [];
  for (const line of text.split("\n")) {
    if (line === "" || line.startsWith(":")) continue;
    if (line.startsWith("id:")) id = stripOneBlank(line.slice(3));
    else if (line.startsWith("data:")) data.push(stripOneBlank(line.slice(5)));
  }
  return { id, data: data.length ? data.join("\n") : undefined };
}

function stripOneBlank(value: string): string {
  return value.startsWith(" ") ? value.slice(1) : value;
}

/**
 * Cuts decoded text into frames at blank lines. CR LF counts as LF, also when the pair is split
 * between two pieces: a trailing CR is held back until the next piece shows what follows it.
 */
export class SseFrameSplitter {
  private buffer = "";
  private pendingCr = false;

  /** Adds one decoded piece and returns the frames it completed. */
  push(piece: string): SseFrame[] {
    let text = this.pendingCr ? `\r${piece}` : piece;
    this.pendingCr = text.endsWith("\r");
    if (this.pendingCr) text = text.slice(0, -1);
    this.buffer += text.replace(/\r\n/g, "\n");
    const frames: SseFrame[] = [];
    let cut = this.buffer.indexOf("\n\n");
    while (cut !== -1) {
      frames.push(parseFrame(this.buffer.slice(0, cut)));
      this.buffer = this.buffer.slice(cut + 2);
      cut = this.buffer.indexOf("\n\n");
    }
    return frames;
  }
}

/** Event id of a frame: its "id:" value, else the event's `seq` as text. */
export function frameEventId(frame: SseFrame, payload: unknown): string | undefined {
  if (frame.id !== undefined) return frame.id;
  if (payload && typeof payload === "object" && !Array.isArray(payload)) {
    const seq = (payload as { seq?: unknown }).seq;
    if (typeof seq === "number" || typeof seq === "string") return String(seq);
  }
  return undefined;
}
