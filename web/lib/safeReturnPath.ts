// Return paths taken from the address (next, back, failure_path) must stay on this site.

/**
 * The path, trimmed, when it is a safe path on this site: it begins with "/" but not "//", and
 * holds no backslash and no control character (browsers read "\" as "/", which would leave the
 * site). Anything else gives none.
 */
export function normalizeSafeReturnPath(value: unknown): string | undefined {
  if (typeof value !== "string") return undefined;
  const path = value.trim();
  if (!path.startsWith("/") || path.startsWith("//")) return undefined;
  if (path.includes("\\")) return undefined;
  // eslint-disable-next-line no-control-regex
  if (/[\u0000-\u001f\u007f]/.test(path)) return undefined;
  return path;
}
