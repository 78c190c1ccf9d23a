import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { installKeyRules } from "@/lib/saving/keyRules";

let remove: () => void = () => undefined;
beforeEach(() => {
  remove = installKeyRules(document);
});
afterEach(() => {
  remove();
  document.body.innerHTML = "";
});

function mount(html: string): HTMLElement {
  document.body.innerHTML = html;
  return document.body;
}

// Whether a keydown reaches the page's own handlers and keeps its default action.
function reaches(target: Element, key: string, repeat: boolean): boolean {
  let heard = false;
  const listen = () => (heard = true);
  target.addEventListener("keydown", listen);
  const event = new KeyboardEvent("keydown", { key, repeat, bubbles: true, cancelable: true });
  target.dispatchEvent(event);
  target.removeEventListener("keydown", listen);
  return heard && !event.defaultPrevented;
}

describe("a held key presses nothing more", () => {
  const cases: Array<[string, string, string, boolean, boolean]> = [
    ["Enter pressed on a button", "<button>Save</button>", "Enter", false, true],
    ["Enter held on a button", "<button>Save</button>", "Enter", true, false],
    ["Space held on a button", "<button>Save</button>", " ", true, false],
    ["Enter held on a toggle", '<div role="checkbox" tabindex="0"></div>', "Enter", true, false],
    ["Space held on a check box", '<input type="checkbox">', " ", true, false],
    ["Enter held in a one-line field (it submits)", "<input>", "Enter", true, false],
    ["Space held in a one-line field (it types)", "<input>", " ", true, true],
    ["Enter held in a text area (it types)", "<textarea></textarea>", "Enter", true, true],
    ["Enter held in an editor (it types)", '<div contenteditable="true"></div>', "Enter", true, true],
    ["an arrow held on a button", "<button>Save</button>", "ArrowDown", true, true],
  ];
  it.each(cases)("%s", (_name, html, key, repeat, expected) => {
    const target = mount(html).firstElementChild!;
    expect(reaches(target, key, repeat)).toBe(expected);
  });
});

describe("Space held on a button", () => {
  // Releases and presses as the X server repeats a held key: each repeat a release and a press.
  it("presses it once, however many releases its repeats bring", () => {
    const button = mount("<button>Done</button>").firstElementChild!;
    const released: boolean[] = [];
    const send = (type: string, repeat: boolean) => {
      const event = new KeyboardEvent(type, { key: " ", repeat, bubbles: true, cancelable: true });
      button.dispatchEvent(event);
      if (type === "keyup") released.push(!event.defaultPrevented);
    };
    send("keydown", false);
    send("keyup", false);
    send("keydown", true);
    send("keyup", false);
    send("keydown", true);
    send("keyup", false);
    send("keydown", false); // pressed again
    send("keyup", false);
    expect(released).toEqual([true, false, false, true]);
  });
});
