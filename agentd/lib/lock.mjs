// One service per agent home: a lock file holding the owner's pid.
import fs from 'node:fs';

function alive(pid) {
  if (!Number.isInteger(pid) || pid <= 0) return false;
  try {
    process.kill(pid, 0);
  } catch (err) {
    return err.code === 'EPERM';
  }
  try {
    return fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('norvanta-agentd');
  } catch {
    return true;
  }
}

// Returns null when the lock is ours, else the pid of the running owner.
export function acquireLock(file) {
  for (let attempt = 0; attempt < 2; attempt += 1) {
    try {
      const fd = fs.openSync(file, 'wx', 0o600);
      fs.writeSync(fd, String(process.pid));
      fs.closeSync(fd);
      return null;
    } catch (err) {
      if (err.code !== 'EEXIST') throw err;
    }
    let owner = NaN;
    try {
      owner = Number.parseInt(fs.readFileSync(file, 'utf8'), 10);
    } catch {
      /* unreadable: stale */
    }
    if (owner !== process.pid && alive(owner)) return owner;
    try {
      fs.unlinkSync(file);
    } catch {
      /* raced with another starter */
    }
  }
  return -1;
}

export function releaseLock(file) {
  try {
    if (Number.parseInt(fs.readFileSync(file, 'utf8'), 10) === process.pid) fs.unlinkSync(file);
  } catch {
    /* nothing to release */
  }
}
