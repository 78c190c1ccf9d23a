// Gives memory back after a large request. The buffers and texts of a big body are garbage once
// its reply is out, but an idle service makes no garbage collection happen, so without a nudge
// they (and the memory under them) stay until the next busy moment. One full collection runs
// shortly after the last large request has ended.
import v8 from 'node:v8';
import vm from 'node:vm';

export const LARGE_BODY_BYTES = 8 * 1024 * 1024;
const SETTLE_MS = 200;

let collect = null;
try {
  v8.setFlagsFromString('--expose-gc');
  collect = vm.runInNewContext('gc');
} catch {
  collect = null;
}

let timer = null;
let active = 0;

// Call when a large request starts; the returned function when it has ended.
export function largeRequest() {
  active += 1;
  let ended = false;
  return () => {
    if (ended) return;
    ended = true;
    active -= 1;
    if (active > 0 || !collect) return;
    clearTimeout(timer);
    timer = setTimeout(() => {
      timer = null;
      if (active === 0) collect();
    }, SETTLE_MS);
    timer.unref();
  };
}
