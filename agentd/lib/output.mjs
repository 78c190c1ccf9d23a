// One output stream of a managed process: a log file with every byte, and a held tail in memory.
import fs from 'node:fs';
import { cleanText, windowLength } from './utf8.mjs';

export const HELD_LIMIT = 1024 * 1024;

export class OutputStream {
  constructor(file) {
    this.path = file;
    this.fd = fs.openSync(file, 'a', 0o600);
    this.bytes = 0;
    this.chunks = [];
    this.heldBytes = 0;
    this.discarded = 0;
  }

  append(chunk) {
    if (this.fd !== null) {
      try {
        fs.writeSync(this.fd, chunk);
      } catch {
        // The log stays short; the held output and the counters still carry the bytes.
      }
    }
    this.bytes += chunk.length;
    this.chunks.push(chunk);
    this.heldBytes += chunk.length;
    while (this.heldBytes > HELD_LIMIT) {
      const over = this.heldBytes - HELD_LIMIT;
      const first = this.chunks[0];
      if (first.length <= over) {
        this.chunks.shift();
        this.heldBytes -= first.length;
        this.discarded += first.length;
      } else {
        this.chunks[0] = first.subarray(over);
        this.heldBytes -= over;
        this.discarded += over;
      }
    }
  }

  text() {
    return cleanText(Buffer.concat(this.chunks));
  }

  tail(maxBytes) {
    const all = Buffer.concat(this.chunks);
    return cleanText(all.subarray(Math.max(0, all.length - maxBytes)));
  }

  close() {
    if (this.fd !== null) {
      try {
        fs.closeSync(this.fd);
      } catch {
        /* already closed */
      }
      this.fd = null;
    }
  }
}

// Reads [offset, offset + maxBytes) of a log file, ending on a character boundary. A window
// smaller than the character at its start gives that whole character (up to 3 bytes more than
// asked), so every window moves forward and no character is lost between two windows.
export function readLogWindow(file, offset, maxBytes, totalBytes) {
  const start = Math.min(offset, totalBytes);
  const limit = Math.max(0, Math.min(maxBytes, totalBytes - start));
  let buf = Buffer.alloc(0);
  if (limit > 0) {
    const fd = fs.openSync(file, 'r');
    try {
      buf = Buffer.alloc(Math.min(Math.max(limit, 4), totalBytes - start));
      const n = fs.readSync(fd, buf, 0, buf.length, start);
      buf = buf.subarray(0, n);
    } finally {
      fs.closeSync(fd);
    }
  }
  return { start, bytes: buf.subarray(0, windowLength(buf, limit)) };
}
