// What a task reminder from the stream turns into: an in-page toast, a system notification, both
// or nothing. On phones the natively scheduled notification stands in for the system one.
export interface AnnounceInput {
  preferenceEnabled: boolean;
  visible: boolean;
  focused: boolean;
  nativeScheduling: boolean;
}

export interface Announcement {
  toast: boolean;
  system: boolean;
}

export function announcementOf({ preferenceEnabled, visible, focused, nativeScheduling }: AnnounceInput): Announcement {
  if (!preferenceEnabled) return { toast: false, system: false };
  if (visible && focused) return { toast: true, system: !nativeScheduling };
  return { toast: false, system: !nativeScheduling };
}

/** The badge text of an unread count; none at 0. */
export function badgeText(count: number): string | null {
  if (!(count > 0)) return null;
  return count > 99 ? "99+" : String(count);
}
