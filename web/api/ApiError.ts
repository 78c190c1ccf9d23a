// The error of every failed cloud request.

export class ApiError extends Error {
  readonly status: number;
  readonly body: unknown;

  constructor(message: string, status: number, body: unknown) {
    super(message);
    this.name = "ApiError";
    this.status = status;
    this.body = body;
  }
}

function isObject(v: unknown): v is Record<string, unknown> {
  return typeof v === "object" && v !== null && !Array.isArray(v);
}

function describeItem(item: unknown): string {
  if (typeof item === "string") return item;
  if (isObject(item)) {
    const msg = typeof item.msg === "string" ? item.msg : typeof item.message === "string" ? item.message : undefined;
    if (msg !== undefined) {
      const loc = Array.isArray(item.loc)
        ? item.loc
            .filter((p) => p !== "body")
            .map(String)
            .join(".")
        : "";
      return loc ? `${loc}: ${msg}` : msg;
    }
  }
  try {
    return JSON.stringify(item);
  } catch {
    return String(item);
  }
}

/**
 * Readable text of a reply's `detail` or `message`: texts as they are, a list (validation errors)
 * as its entries joined with "; ", an object by its own message or as JSON.
 */
export function describeErrorValue(value: unknown): string {
  if (Array.isArray(value)) return value.map(describeItem).join("; ");
  if (isObject(value)) {
    if (typeof value.message === "string" && value.message) return value.message;
    if (typeof value.msg === "string" && value.msg) return value.msg;
    return describeItem(value);
  }
  return String(value);
}

/** Message of a failed `apiRequest`: the body's detail, else its message, else the status. */
export function apiErrorMessage(body: unknown, status: number): string {
  if (isObject(body)) {
    if (body.detail !== undefined && body.detail !== null) {
      const text = describeErrorValue(body.detail);
      if (text) return text;
    }
    if (body.message !== undefined && body.message !== null) {
      const text = describeErrorValue(body.message);
      if (text) return text;
    }
  }
  return `Request failed: ${status}`;
}

/** Message of a failed upload: detail.detail, detail.message, detail, message, else the status. */
export function uploadErrorMessage(body: unknown, status: number): string {
  const candidates: unknown[] = [];
  if (isObject(body)) {
    if (isObject(body.detail)) candidates.push(body.detail.detail, body.detail.message);
    candidates.push(body.detail, body.message);
  }
  for (const c of candidates) {
    if (c === undefined || c === null) continue;
    const text = describeErrorValue(c);
    if (text) return text;
  }
  return `Request failed: ${status}`;
}

export function isPlainObject(v: unknown): v is Record<string, unknown> {
  return isObject(v);
}
