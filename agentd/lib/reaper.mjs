// Ends the process groups of the service's own (not detached) processes when the service ends
// without ending them itself (killed, crashed). A small shell, in a process group of its own,
// holds the other end of a pipe: the service writes "+<group>" when a process starts and
// "-<group>" when it has ended; when the pipe closes, the shell signals every group still listed
// (SIGTERM, SIGKILL 3 s later). An orderly stop has ended them all before, so nothing is left.
import { spawn } from 'node:child_process';

const SCRIPT = `
groups=" "
while IFS= read -r line; do
  case "$line" in
    +*) groups="$groups\${line#+} " ;;
    -*) gone=\${line#-}; rest=" "
        for g in $groups; do [ "$g" = "$gone" ] || rest="$rest$g "; done
        groups=$rest ;;
  esac
done
[ "$groups" = " " ] && exit 0
for g in $groups; do kill -s TERM -- "-$g" 2>/dev/null; done
sleep 3
for g in $groups; do kill -s KILL -- "-$g" 2>/dev/null; done
exit 0
`;

export class GroupReaper {
  constructor(log = () => {}) {
    this.pipe = null;
    try {
      const child = spawn('/bin/sh', ['-c', SCRIPT], { stdio: ['pipe', 'ignore', 'ignore'], detached: true });
      child.on('error', (err) => {
        log(`process group reaper unavailable: ${err.message}`);
        this.pipe = null;
      });
      child.stdin.on('error', () => {
        this.pipe = null;
      });
      child.unref();
      child.stdin.unref();
      this.pipe = child.stdin;
    } catch (err) {
      log(`process group reaper unavailable: ${err.message}`);
    }
  }

  add(group) {
    if (this.pipe && Number.isInteger(group) && group > 0) this.pipe.write(`+${group}\n`);
  }

  remove(group) {
    if (this.pipe && Number.isInteger(group) && group > 0) this.pipe.write(`-${group}\n`);
  }
}
