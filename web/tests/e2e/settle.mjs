// Waits for a page to come to rest after an action: every animation that ends (an opening
// transition, a slide) has finished, nothing in the document changed for a moment, and two frames
// were drawn since. Endless animations (a spinner) do not count. Bounded by `ms` (stretched by
// the machine's load); a page still moving then is measured as it is.
import { timeScale } from "../timeScale.mjs";

const QUIET_MS = 150;

export function settle(page, ms = 5000) {
  return page.evaluate(
    ([bound, quietMs]) =>
      new Promise((resolve) => {
        const end = performance.now() + bound;
        let last = performance.now();
        const observer = new MutationObserver(() => {
          last = performance.now();
        });
        observer.observe(document, { subtree: true, childList: true, attributes: true, characterData: true });
        const moving = () =>
          document
            .getAnimations()
            .some((a) => a.playState === "running" && Number.isFinite(a.effect?.getComputedTiming().endTime));
        const done = () => {
          observer.disconnect();
          requestAnimationFrame(() => requestAnimationFrame(() => resolve(true)));
        };
        const check = () => {
          const now = performance.now();
          if (now >= end || (!moving() && now - last >= quietMs)) done();
          else setTimeout(check, 50);
        };
        setTimeout(check, 50);
      }),
    [Math.round(ms * timeScale()), QUIET_MS],
  );
}
