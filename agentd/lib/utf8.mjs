// Byte-window helpers: slices of UTF-8 output that never split a character.

function isContinuation(byte) {
  return (byte & 0xc0) === 0x80;
}

// Length of `buf` without an incomplete character at its end.
export function completeLength(buf) {
  const n = buf.length;
  for (let back = 1; back <= Math.min(3, n); back += 1) {
    const b = buf[n - back];
    if (isContinuation(b)) continue;
    let need = 1;
    if (b >= 0xf0) need = 4;
    else if (b >= 0xe0) need = 3;
    else if (b >= 0xc0) need = 2;
    return need > back ? n - back : n;
  }
  return n;
}

// Number of continuation bytes at the start of `buf` (left over from a character cut off in front).
export function leadingContinuations(buf) {
  let i = 0;
  while (i < Math.min(3, buf.length) && isContinuation(buf[i])) i += 1;
  return i;
}

// Bytes of the character whose first byte is `lead` (1 for a stray continuation or an invalid byte).
export function characterLength(lead) {
  if (lead >= 0xf0 && lead <= 0xf7) return 4;
  if (lead >= 0xe0) return lead <= 0xef ? 3 : 1;
  if (lead >= 0xc0) return 2;
  return 1;
}

// How many bytes of `buf` a window of `limit` bytes at its start may give: never a split
// character at the end, and at least the whole first character (a window smaller than one
// character still moves past it and shows it). `buf` holds the bytes from the window's start.
export function windowLength(buf, limit) {
  const used = completeLength(buf.subarray(0, Math.min(limit, buf.length)));
  if (used > 0 || limit <= 0 || buf.length === 0) return used;
  return Math.min(characterLength(buf[0]), buf.length);
}

export function cleanText(buf) {
  const start = leadingContinuations(buf);
  return buf.subarray(start, Math.max(start, completeLength(buf))).toString('utf8');
}
