// The keyboard pattern of every tab list, radio group and list box inside `scope` (found by role):
// one tab stop, the arrow key moves to the next control (tabs and radios round from the last), End to the last,
// Home to the first. Returns "what: problem" lines (none when all hold).
import { scaled } from "../timeScale.mjs";

const GROUP_ROLES = { tablist: "tab", radiogroup: "radio", listbox: "option" };

export async function keyboardGroupProblems(page, scope = "body") {
  const problems = [];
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
    const focused = () =>
      page.evaluate(() => document.activeElement?.closest("[data-checked-item]")?.getAttribute("data-checked-item"));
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
      const at = await focused();
      if (at !== want) {
        problems.push(`${name}: ${key} left the focus on ${at ?? "nothing of the group"}, not on control ${want}`);
        break;
      }
    }
  }
  return problems;
}
