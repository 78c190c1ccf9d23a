// Waits for a page, or a part of it, to come to rest after an action: every animation that ends
// (an opening transition, a slide) has finished, nothing changed for a moment, and two frames were
// drawn since. Endless animations (a spinner) do not count. Bounded by `ms` (stretched by the
// machine's load); a page still moving then is measured as it is.
import { scaled } from "../timeScale.mjs";

const QUIET_MS = 150;

// Runs in the page, on the element whose subtree is waited for.
function atRest(root, [bound, quietMs]) {
  return new Promise((resolve) => {
    const end = performance.now() + bound;
    let last = performance.now();
    const observer = new MutationObserver(() => {
      last = performance.now();
    });
    observer.observe(root, { subtree: true, childList: true, attributes: true, characterData: true });
    const moving = () =>
      root
        .getAnimations({ subtree: true })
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
  });
}

/** The whole page at rest: no animation that ends is running and the document has not changed for a moment. */
export function settle(page, ms = 5000) {
  return page.locator(":root").evaluate(atRest, [scaled(ms), QUIET_MS]);
}

/** The animations that end under `locator` (its entrance, say) have ended; changes within do not matter. */
export function animationsDone(locator, ms = 5000) {
  return locator.evaluate(atRest, [scaled(ms), 0]);
}
