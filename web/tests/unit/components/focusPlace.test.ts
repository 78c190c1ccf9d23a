// Where the focus goes when the control holding it goes away: the next control after the spot,
// else the one before, else the box around it that takes the focus, bounded by an open modal dialog.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { placeForFocus, spotOf } from "@/components/focus/place";

beforeEach(() => {
  // The page's layout is not computed here: an element shows unless it is inside `hidden`.
  vi.spyOn(Element.prototype, "getClientRects").mockImplementation(function (this: Element) {
    const shown = !this.closest("[hidden]");
    return (shown ? [new DOMRect(0, 0, 10, 10)] : []) as unknown as DOMRectList;
  });
});
afterEach(() => {
  vi.restoreAllMocks();
  document.body.innerHTML = "";
});

/** Removes `#gone` (or disables it, with `disable`) and returns the id of the place chosen. */
function placeAfter(html: string, disable = false): string | null {
  document.body.innerHTML = html;
  const gone = document.getElementById("gone")!;
  const spot = spotOf(gone)!;
  if (disable) {
    gone.setAttribute("disabled", "");
    return placeForFocus(spot, gone)?.id ?? null;
  }
  gone.remove();
  return placeForFocus(spot)?.id ?? null;
}

describe("placeForFocus", () => {
  it.each([
    [
      "the next item of the list",
      `<ul id="list" tabindex="-1"><li><button id="a">A</button></li><li id="gone"><button>B</button></li><li><button id="c">C</button></li></ul>`,
      "c",
    ],
    [
      "the item before when the last goes",
      `<ul id="list" tabindex="-1"><li><button id="a">A</button></li><li id="gone"><button>B</button></li></ul><button id="after">After</button>`,
      "a",
    ],
    [
      "the list when its last item goes",
      `<button id="before">Before</button><ul id="list" tabindex="-1"><li id="gone"><button>B</button></li></ul>`,
      "list",
    ],
    [
      "further out when the box around takes no focus",
      `<div><button id="before">Before</button><section><p id="gone" tabindex="0">x</p></section><a id="after" href="/x">After</a></div>`,
      "after",
    ],
    [
      "a destructive control is passed over (a Save done, Delete after it)",
      `<aside><textarea id="text"></textarea><button id="gone">Save</button><button id="delete" data-destructive="">Delete</button></aside>`,
      "text",
    ],
    [
      "a hidden or disabled control is passed over",
      `<div><button id="gone">X</button><button id="off" disabled>Off</button><div hidden><button id="h">H</button></div><button id="next">Next</button></div>`,
      "next",
    ],
    [
      "inside the open modal dialog, never the page beneath",
      `<button id="page">Page</button><div id="dialog" role="dialog" aria-modal="true" tabindex="-1"><p><span id="gone" tabindex="0">x</span></p></div><button id="page2">Page 2</button>`,
      "dialog",
    ],
  ])("%s", (_name, html, expected) => {
    expect(placeAfter(html)).toBe(expected);
  });

  it("takes the next control after one that is disabled in place, not the control itself", () => {
    const html = `<div role="dialog" aria-modal="true" tabindex="-1" id="dialog"><button id="gone">Mark all</button><ul><li><button id="first">First</button></li></ul></div>`;
    expect(placeAfter(html, true)).toBe("first");
  });
});
