// Which image the avatar shows: a usable stored address, else the built-in avatar.
import { DEFAULT_AVATAR_URL } from "./defaultAvatar";

export function avatarSourceOf(url: string | null | undefined): string {
  const value = (url ?? "").trim();
  if (!value) return DEFAULT_AVATAR_URL;
  if (/^data:image\//i.test(value)) return value;
  try {
    const parsed = new URL(value);
    return parsed.protocol === "https:" || parsed.protocol === "http:" ? parsed.href : DEFAULT_AVATAR_URL;
  } catch {
    return DEFAULT_AVATAR_URL;
  }
}
