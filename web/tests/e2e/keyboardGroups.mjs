// The keyboard pattern of every tab list, radio group and list box inside `scope` (found by role):
// one tab stop, the arrow key moves to the next control (tabs and radios round from the last), End to the last,
// Home to the first. Every such group has a name, and every tab names the panel it shows, which
// is on the page and names its tab back. A single choice made of pressed buttons (two or more
// side by side, one pressed) is not on these patterns and counts as a problem too. Returns
// "what: problem" lines (none when all hold).
import { scaled } from "../timeScale.mjs";
import { reactSettled } from "./browser.mjs";

const GROUP_ROLES = { tablist: "tab", radiogroup: "radio", listbox: "option" };

/** Groups without a name, tabs without their panel, single choices made of pressed buttons. */
function structureProblems(page, scope) {
  return page.evaluate((root) => {
    const found = [];
    const shown = (el) => el.getClientRects().length > 0;
    const text = (el) => (el.getAttribute("aria-label") ?? el.textContent ?? "").trim().slice(0, 40);
    const scopeEl = document.querySelector(root);
    if (!scopeEl) return found;
    for (const g of scopeEl.querySelectorAll("[role=tablist],[role=radiogroup],[role=listbox]")) {
      if (!shown(g)) continue;
      const named =
        (g.getAttribute("aria-label") ?? "").trim() !== "" ||
        (g.getAttribute("aria-labelledby") ?? "")
          .split(/\s+/)
          .some((id) => id && (document.getElementById(id)?.textContent ?? "").trim() !== "");
      if (!named) found.push(`${g.getAttribute("role")} ${text(g)}: no name`);
    }
    for (const tab of scopeEl.querySelectorAll("[role=tab]")) {
      if (!shown(tab)) continue;
      const panel = document.getElementById(tab.getAttribute("aria-controls") ?? "");
      if (!panel || panel.getAttribute("role") !== "tabpanel") found.push(`tab ${text(tab)}: no tab panel tied to it`);
      else if (tab.getAttribute("aria-selected") === "true" && panel.getAttribute("aria-labelledby") !== tab.id)
        found.push(`tab ${text(tab)}: its panel does not name it`);
    }
    const parents = new Set(
      [...scopeEl.querySelectorAll("button[aria-pressed]")].filter(shown).map((b) => b.parentElement),
    );
    for (const parent of parents) {
      const pressed = [...parent.children].filter((el) => el.matches("button[aria-pressed]") && shown(el));
      if (pressed.length >= 2 && pressed.filter((b) => b.getAttribute("aria-pressed") === "true").length === 1)
        found.push(`a single choice of pressed buttons (${pressed.map(text).join(" | ")}): not a radio group or tabs`);
    }
    return found;
  }, scope);
}

export async function keyboardGroupProblems(page, scope = "body") {
  const problems = [...(await structureProblems(page, scope))];
  const count = await page.evaluate(
    ([root, roles]) => {
      const groups = [...document.querySelector(root).querySelectorAll(roles.map((r) => `[role=${r}]`).join(","))];
      groups.forEach((g, i) => g.setAttribute("data-checked-group", String(i)));
      return groups.length;
    },
    [scope, Object.keys(GROUP_ROLES)],
  );
  for (let i = 0; i < count; i++) {
    const group = page.locator(`[data-checked-group="${i}"]`);
    if (!(await group.isVisible())) continue;
    const role = await group.getAttribute("role");
    const name = `${role} ${(await group.getAttribute("aria-label")) ?? (await group.innerText()).slice(0, 40)}`;
    // Its own controls, enabled, in order; marked so that where the focus is can be read.
    const stops = await group.evaluate((g, itemRole) => {
      const items = [...g.querySelectorAll(`[role=${itemRole}]`)].filter(
        (el) => el.closest("[role=tablist],[role=radiogroup],[role=listbox]") === g,
      );
      const enabled = items.filter((el) => !el.matches(":disabled,[aria-disabled=true]"));
      enabled.forEach((el, k) => el.setAttribute("data-checked-item", String(k)));
      return { count: enabled.length, tabStops: enabled.filter((el) => el.tabIndex >= 0).length };
    }, GROUP_ROLES[role]);
    if (stops.count < 2) continue;
    if (role !== "listbox" && stops.tabStops !== 1) problems.push(`${name}: ${stops.tabStops} tab stops`);
    const label = (await group.getAttribute("aria-label")) ?? "";
    // A choice may draw its group anew (in another place of the page): the group of the same role
    // and name that holds the focus then is marked as this one.
    const focused = () =>
      page.evaluate(
        ([i, role, label, itemRole]) => {
          const active = document.activeElement;
          const g = active?.closest(`[role=${role}]`);
          if (g && !g.hasAttribute("data-checked-group") && (g.getAttribute("aria-label") ?? "") === label) {
            for (const old of document.querySelectorAll(`[data-checked-group="${i}"]`))
              old.removeAttribute("data-checked-group");
            g.setAttribute("data-checked-group", String(i));
            const items = [...g.querySelectorAll(`[role=${itemRole}]`)].filter(
              (el) => el.closest("[role=tablist],[role=radiogroup],[role=listbox]") === g,
            );
            items
              .filter((el) => !el.matches(":disabled,[aria-disabled=true]"))
              .forEach((el, k) => el.setAttribute("data-checked-item", String(k)));
          }
          return active?.closest("[data-checked-item]")?.getAttribute("data-checked-item");
        },
        [i, role, label, GROUP_ROLES[role]],
      );
    const next =
      role === "tablist" && (await group.getAttribute("aria-orientation")) !== "vertical" ? "ArrowRight" : "ArrowDown";
    const first = group.locator('[data-checked-item="0"]');
    await first.focus();
    const last = String(stops.count - 1);
    // Tabs and radios come round from the last to the first; a list box may stop at its ends.
    const steps =
      role === "listbox"
        ? [
            [next, "1"],
            ["End", last],
            ["Home", "0"],
          ]
        : [
            [next, "1"],
            ["End", last],
            [next, "0"],
            ["End", last],
            ["Home", "0"],
          ];
    for (const [key, want] of steps) {
      // A choice being saved holds the group (its controls read as disabled) until it is stored.
      await group.evaluate(
        (g, limit) =>
          new Promise((resolve) => {
            const until = Date.now() + limit;
            const idle = () => !g.querySelector("[data-checked-item]:is(:disabled,[aria-disabled=true])");
            const check = () => (idle() || Date.now() > until ? resolve() : setTimeout(check, 50));
            check();
          }),
        scaled(15000),
      );
      await page.keyboard.press(key);
      // A choice may draw the group anew elsewhere: read the focus once that is drawn.
      await reactSettled(page);
      const at = await focused();
      if (at !== want) {
        problems.push(`${name}: ${key} left the focus on ${at ?? "nothing of the group"}, not on control ${want}`);
        break;
      }
    }
  }
  return problems;
}
