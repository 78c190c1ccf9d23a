// Reduces any native rejection (text, {code, message} record, Error) to a short lower-case code.

const BRACKETED = /^\[([A-Za-z0-9_:-]+)\]\s*/;
const WHOLE_CODE = /^[a-z0-9_:-]+$/i;

function reduceText(text: string): string | undefined {
  const trimmed = text.trim();
  if (!trimmed) return undefined;
  const bracketed = BRACKETED.exec(trimmed);
  if (bracketed) return bracketed[1].toLowerCase();
  if (WHOLE_CODE.test(trimmed)) return trimmed.toLowerCase();
  return undefined;
}

export function getNativeBridgeErrorCode(error: unknown): string {
  if (error && typeof error === "object" && typeof (error as { code?: unknown }).code === "string") {
    const code = reduceText((error as { code: string }).code);
    if (code) return code;
  }
  if (typeof error === "string") return reduceText(error) ?? "failed";
  if (error instanceof Error) return reduceText(error.message) ?? "failed";
  return "failed";
}
