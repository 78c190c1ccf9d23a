// Turning failures into texts for the page, and racing slow native calls against time limits.

export function errorAsText(error: unknown): string {
  if (error instanceof Error) return error.stack || `${error.name}: ${error.message}`;
  if (typeof error === "string") return error;
  try {
    return JSON.stringify(error, null, 2) ?? String(error);
  } catch {
    return String(error);
  }
}

/** The error's message without the stack, for toasts and inline messages. */
export function shortErrorText(error: unknown): string {
  const raw =
    error instanceof Error ? `${error.name === "Error" ? "" : `${error.name}: `}${error.message}` : errorAsText(error);
  const lines = raw
    .replace(/^Error: /, "")
    .split(/\r?\n/)
    .map((l) => l.trim())
    .filter(Boolean);
  return lines.slice(0, 2).join(" ");
}

/** "<name>: <message>" for an error, else the value as text. */
export function errorLabel(error: unknown): string {
  if (error instanceof Error) return `${error.name}: ${error.message}`;
  return typeof error === "string" ? error : errorAsText(error);
}

/** Resolves with the call, or fails with `code` when the timer fires first; the call is not cancelled. */
export function withTimeout<T>(call: Promise<T>, ms: number, code: string): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(code)), ms);
    call.then(
      (v) => {
        clearTimeout(timer);
        resolve(v);
      },
      (e) => {
        clearTimeout(timer);
        reject(e);
      },
    );
  });
}
