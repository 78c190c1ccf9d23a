// Return paths taken from the address (next, back, failure_path) must stay on this site.

/**
 * The path when it is a safe path on this site: it begins with "/" but not "//", and holds no
 * backslash and no control character (browsers read "\" as "/", which would leave the site).
 */
export function normalizeSafeReturnPath(value: unknown): string | undefined {
  if (typeof value !== "string") return undefined;
  if (!value.startsWith("/") || value.startsWith("//")) return undefined;
  if (value.includes("\\")) return undefined;
  // eslint-disable-next-line no-control-regex
  if (/[\u0000-\u001f\u007f]/.test(value)) return undefined;
  return value;
}
