// Reads a write-ahead log the way SQLite does when it opens the database, to find damage that
// SQLite itself passes over in silence: it keeps the frames up to the first one whose checksum
// fails and drops the rest, committed transactions included. A log whose header is damaged, or
// that holds a committed transaction after a damaged frame of the same log, cannot be read back
// whole. Frames of an earlier log left behind a newer one (other salts) and a transaction cut
// off before its commit frame are normal and not damage.

const HEADER = 32;
const FRAME_HEADER = 24;
const MAGIC = 0x377f0682;

// SQLite's running checksum over 32-bit words, in the byte order the log's magic names.
function checksum(buf, start, end, bigEndian, s0, s1) {
  for (let i = start; i < end; i += 8) {
    const x0 = bigEndian ? buf.readUInt32BE(i) : buf.readUInt32LE(i);
    const x1 = bigEndian ? buf.readUInt32BE(i + 4) : buf.readUInt32LE(i + 4);
    s0 = (s0 + x0 + s1) >>> 0;
    s1 = (s1 + x1 + s0) >>> 0;
  }
  return [s0, s1];
}

// null when SQLite reads back every committed transaction of `log`, else what is wrong.
export function walDamage(log) {
  if (log.length === 0) return null;
  if (log.length < HEADER) return 'its header is cut short';
  const magic = log.readUInt32BE(0);
  if ((magic & 0xfffffffe) !== MAGIC) return 'its header is not a write-ahead log header';
  const bigEndian = (magic & 1) === 1;
  const pageSize = log.readUInt32BE(8);
  const validPageSize = pageSize >= 512 && pageSize <= 65536 && (pageSize & (pageSize - 1)) === 0;
  let [s0, s1] = checksum(log, 0, 24, bigEndian, 0, 0);
  if (!validPageSize || s0 !== log.readUInt32BE(24) || s1 !== log.readUInt32BE(28)) return 'its header is damaged';
  const salt1 = log.readUInt32BE(16);
  const salt2 = log.readUInt32BE(20);
  const frameSize = FRAME_HEADER + pageSize;
  let damagedAt = -1;
  for (let at = HEADER, frame = 1; at + frameSize <= log.length; at += frameSize, frame += 1) {
    const ours = log.readUInt32BE(at + 8) === salt1 && log.readUInt32BE(at + 12) === salt2;
    if (damagedAt < 0) {
      if (!ours) return null; // the rest was left by an earlier log
      [s0, s1] = checksum(log, at, at + 8, bigEndian, s0, s1);
      [s0, s1] = checksum(log, at + FRAME_HEADER, at + frameSize, bigEndian, s0, s1);
      if (s0 === log.readUInt32BE(at + 16) && s1 === log.readUInt32BE(at + 20)) continue;
      damagedAt = frame;
    }
    const commits = log.readUInt32BE(at + 4) !== 0;
    if (ours && commits) return `frame ${damagedAt} is damaged and a transaction saved after it would be lost`;
  }
  return null;
}
