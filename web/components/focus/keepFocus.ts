// Keeps the focus off the page's body: when the control that holds it is taken off the page,
// disabled or hidden (a list item done with, a button that has nothing left to do, the confirm
// button of a closed pop-over), the focus moves to the next sensible place (see `placeForFocus`);
// for a control of an overlay that closed, to what opened the overlay, or next to it when that
// cannot take the focus. The move waits a turn so an overlay that gives the focus back itself goes first.
import { lastFocused, openerOf } from "./history";
import { canHoldFocus, placeForFocus, spotOf, type Spot } from "./place";

function focusLost(): boolean {
  const active = document.activeElement;
  return active === null || active === document.body || active === document.documentElement;
}

/** Where `el` stood before it left the page, from the removals that took it. */
function spotFromRemovals(el: HTMLElement, records: MutationRecord[]): Spot | null {
  for (const record of records) {
    for (const node of record.removedNodes) {
      if (node === el || node.contains(el)) {
        return record.target instanceof Element
          ? { parent: record.target, next: record.nextSibling, previous: record.previousSibling }
          : null;
      }
    }
  }
  return null;
}

function targetFor(lost: HTMLElement, spot: Spot | null, openerSpot: Spot | null): HTMLElement | null {
  if (lost.isConnected) {
    const here = spotOf(lost);
    return here ? placeForFocus(here, lost) : null;
  }
  const opener = openerOf(lost);
  if (opener && opener.isConnected) {
    if (canHoldFocus(opener)) return opener;
    const there = spotOf(opener);
    if (there) return placeForFocus(there, opener);
  }
  // The opener went with the overlay (a row's menu, its row deleted): where the opener stood.
  if (openerSpot?.parent.isConnected) return placeForFocus(openerSpot);
  return spot && spot.parent.isConnected ? placeForFocus(spot) : null;
}

/** Starts watching the page; the returned function stops. */
export function keepFocusOffTheBody(): () => void {
  let timer: ReturnType<typeof setTimeout> | null = null;
  let spot: Spot | null = null;
  let spotFor: HTMLElement | null = null;
  // Where the opener of the overlay the lost control was in stood before it left the page.
  let openerSpot: Spot | null = null;
  let openerSpotFor: HTMLElement | null = null;

  const check = () => {
    timer = null;
    const lost = lastFocused();
    if (!lost || !focusLost() || canHoldFocus(lost)) return;
    const opener = openerOf(lost);
    const target = targetFor(
      lost,
      spotFor === lost ? spot : null,
      opener && openerSpotFor === opener ? openerSpot : null,
    );
    target?.focus({ preventScroll: false });
  };
  const schedule = () => {
    if (timer === null) timer = setTimeout(check, 0);
  };

  const observer = new MutationObserver((records) => {
    const lost = lastFocused();
    if (!lost) return;
    if (!lost.isConnected && spotFor !== lost) {
      const found = spotFromRemovals(lost, records);
      if (found) {
        spot = found;
        spotFor = lost;
      }
    }
    const opener = openerOf(lost);
    if (opener && !opener.isConnected && openerSpotFor !== opener) {
      const found = spotFromRemovals(opener, records);
      if (found) {
        openerSpot = found;
        openerSpotFor = opener;
      }
    }
    if (focusLost() || !canHoldFocus(lost)) schedule();
  });
  observer.observe(document.body, {
    subtree: true,
    childList: true,
    attributes: true,
    attributeFilter: ["disabled", "hidden", "inert", "aria-hidden", "class", "style"],
  });
  const onFocusOut = (e: FocusEvent) => {
    if (e.relatedTarget === null) schedule();
  };
  document.addEventListener("focusout", onFocusOut, true);
  return () => {
    observer.disconnect();
    document.removeEventListener("focusout", onFocusOut, true);
    if (timer !== null) clearTimeout(timer);
  };
}
