// Reading one cookie from a cookie text ("a=1; b=2").

export function readCookieFrom(cookieText: string, name: string): string | undefined {
  for (const part of cookieText.split(";")) {
    const item = part.trim();
    const eq = item.indexOf("=");
    const key = eq === -1 ? item : item.slice(0, eq);
    if (key !== name) continue;
    const raw = eq === -1 ? "" : item.slice(eq + 1);
    try {
      return decodeURIComponent(raw);
    } catch {
      return raw;
    }
  }
  return undefined;
}

export function readCookie(name: string): string | undefined {
  if (typeof document === "undefined") return undefined;
  try {
    return readCookieFrom(document.cookie ?? "", name);
  } catch {
    return undefined;
  }
}
