// The system notification id of a reminder: 32-bit FNV-1a over the id's UTF-16 code units, halved
// into a positive 31-bit integer (0 becomes 1).
export function nativeReminderNotificationId(reminderId: string): number {
  let hash = 0x811c9dc5;
  for (let i = 0; i < reminderId.length; i++) {
    hash ^= reminderId.charCodeAt(i);
    hash = Math.imul(hash, 0x1000193) >>> 0;
  }
  const id = hash >>> 1;
  return id === 0 ? 1 : id;
}
