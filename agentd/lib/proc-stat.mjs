// What /proc/<pid>/stat says about a process: its state letter and its process group.
import fs from 'node:fs';

// {state, group} of a process, or null when it is gone. The program's name (in parentheses) may
// hold blanks and parentheses itself, so the fields are read after the last ")".
export function procStat(pid) {
  let text;
  try {
    text = fs.readFileSync(`/proc/${pid}/stat`, 'latin1');
  } catch {
    return null;
  }
  const fields = text.slice(text.lastIndexOf(')') + 2).split(' ');
  return { state: fields[0], group: Number(fields[2]) };
}

// Whether the process runs: present and not merely ended (a zombie nobody reaped, or dead).
export function isRunning(stat) {
  return stat !== null && stat.state !== 'Z' && stat.state !== 'X';
}
