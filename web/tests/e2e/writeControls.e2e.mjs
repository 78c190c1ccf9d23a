// Every write control of the inventory, walked by its table (tests/unit/writeControlWalks.mjs) and
// pressed as a hurried person presses it: a double click, a triple click, a press right after the
// first at the same point when the next card has moved under the pointer, and a second press while
// the service is slow to answer the first. Each makes one request at the development cloud service
// (counted in the service's own log) and one change. Every case starts on an account of its own.
import assert from "node:assert/strict";
import { WALKS } from "../unit/writeControlWalks.mjs";
import { NEXT_INTENT_MS } from "../pace.mjs";
import { scaled } from "../timeScale.mjs";
import { appearsWithin, interfaceStarted, newLoopbackContext } from "./browser.mjs";
import { forgetRequests, requestsTo, slowNext } from "./cloud.mjs";
import { localAgentStandInScript } from "./localAgentStandIn.mjs";
import { nativeStandInScript } from "./nativeStandIn.mjs";
import { control, notifyUntilShown, seedUser, signInto } from "./signIn.mjs";

export const apart = true;

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Waits until `check` holds, looking again every 50 ms; false after `limit` ms (scaled).
async function until(check, limit) {
  const end = Date.now() + scaled(limit);
  for (;;) {
    if (await check()) return true;
    if (Date.now() > end) return false;
    await pause(50);
  }
}

// The ids the table's placeholders stand for, from what the service seeded.
function idsOf(person) {
  const journey = person.journeys[0];
  return {
    task: person.tasks[0]?.id,
    step: person.tasks[0]?.step_ids?.[0],
    journey: journey?.id,
    stage: journey?.stages?.[0]?.id,
    checkin: journey?.stages?.[0]?.task_ids?.[1],
    device: person.devices[0]?.id,
    run: person.devices[0]?.run_ids?.[0],
  };
}

const filled = (text, ids) => text.replace(/\{(\w+)\}/g, (all, key) => ids[key] ?? all);

function locate(page, target) {
  const scope = target.in ? locate(page, target.in) : page;
  let found;
  if (target.testId) found = scope.getByTestId(target.testId);
  else if (target.role)
    found = scope.getByRole(target.role, target.name === undefined ? {} : { name: target.name, exact: target.exact });
  else if (target.label) found = scope.getByLabel(target.label);
  else if (target.placeholder) found = scope.getByPlaceholder(target.placeholder);
  else if (target.text) found = scope.getByText(target.text);
  else found = scope.locator(target.selector);
  if (target.hasText) found = found.filter({ hasText: target.hasText });
  return found.first();
}

// The page a walk's cases run in, one after another: a new page for each case cost three times a
// page load in the page a case left (a browser process of its own, its scripts compiled anew), and
// most of this suite's processor time. The native stand-in, the walk's local agent and focus come
// with each load; `errors` are the uncaught errors of the case under way.
async function walkPage(browser, walk) {
  const context = await newLoopbackContext(browser, { viewport: { width: 1280, height: 800 }, timezoneId: "UTC" });
  await context.addInitScript(nativeStandInScript());
  if (walk.localAgent) await context.addInitScript(localAgentStandInScript(walk.localAgent));
  // A window in the foreground with the focus, as it is while the person works in it.
  if (walk.focused)
    await context.addInitScript(() => {
      Document.prototype.hasFocus = () => true;
    });
  const page = await context.newPage();
  const opened = { context, page, errors: [] };
  page.on("pageerror", (e) => opened.errors.push(e));
  // The person confirms what the page asks before a change.
  page.on("dialog", (dialog) => void dialog.accept());
  return opened;
}

// A case's start: a new account with the walk's data, signed in on the walk's page, with nothing
// the case before stored (the page's storage, the service's cookies) and the pointer off the page.
async function open(opened, site, cloud, walk) {
  const { context, page } = opened;
  const { onboardingCompleted, ...seed } = walk.seed ?? {};
  const person = await seedUser(cloud, { tag: "walk", ...seed, onboardingCompleted });
  const ids = idsOf(person);
  if (page.url().startsWith(site)) await page.evaluate(() => (localStorage.clear(), sessionStorage.clear()));
  await signInto(context, cloud, person.email);
  await page.mouse.move(0, 0);
  opened.errors = [];
  await page.goto(site + filled(walk.route, ids), { waitUntil: "domcontentloaded" });
  await interfaceStarted(page);
  return { page, ids, person };
}

async function reach(page, cloud, walk, { ids, person }) {
  for (const step of walk.reach) {
    if (step.press) await locate(page, step.press).click();
    else if (step.double) await locate(page, step.double).dblclick();
    else if (step.fill) await locate(page, step.fill).fill(step.text);
    else if (step.see) await locate(page, step.see).waitFor();
    else if (step.notify) {
      const target = locate(page, walk.press);
      await notifyUntilShown(page, cloud, person.email, JSON.parse(filled(JSON.stringify(step.notify), ids)), (ms) =>
        appearsWithin(target, ms),
      );
    }
  }
  // A person's pace: the press that follows is an intent of its own.
  await pause(NEXT_INTENT_MS);
}

// The press cases. Each presses at `point` (the control's middle) and resolves once its presses
// are made; `changed` waits for the first change to land.
const CASES = [
  {
    name: "double click",
    applies: () => true,
    press: ({ page, point }) => page.mouse.dblclick(point.x, point.y),
  },
  {
    name: "triple click",
    applies: () => true,
    press: ({ page, point }) => page.mouse.click(point.x, point.y, { clickCount: 3 }),
  },
  {
    name: "a press right after the first, on the card that moved under the pointer",
    applies: (walk) => walk.slides === true,
    async press({ page, point, changed }) {
      await page.mouse.click(point.x, point.y);
      assert.ok(await changed(), "the first press changed the list");
      // The engine counts this press as the second of a double click: same place, soon after.
      await page.mouse.down({ clickCount: 2 });
      await page.mouse.up({ clickCount: 2 });
    },
  },
  {
    name: "a second press while a slow answer runs",
    applies: () => true,
    async press({ page, point, cloud, write }) {
      await slowNext(cloud, write.method, write.path, scaled(2500));
      await page.mouse.click(point.x, point.y);
      await pause(NEXT_INTENT_MS);
      await page.mouse.click(point.x, point.y);
    },
  },
];

async function pressOnce(opened, site, cloud, walk, pressCase) {
  const started = await open(opened, site, cloud, walk);
  const { page, ids } = started;
  try {
    await reach(page, cloud, walk, started);
    const pressed = locate(page, walk.press);
    await pressed.waitFor();
    assert.ok(await until(() => pressed.isEnabled(), 10000), "the control is enabled");
    await pressed.scrollIntoViewIfNeeded();
    const box = await pressed.boundingBox();
    assert.ok(box, "the control is shown");
    const point = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
    await page.mouse.move(point.x, point.y);
    const write = { method: walk.write.method, path: filled(walk.write.path, ids) };
    const count = () => (walk.shows ? page.locator(selectorOf(walk.shows.count)).count() : 0);
    const before = await count();
    const landed = async () => (walk.shows ? (await count()) === before + walk.shows.by : true);
    const answered = async () => (await requestsTo(cloud, write.method, write.path)).some((s) => s !== 0);
    const changed = () => until(async () => (await answered()) && (await landed()), 10000);
    await forgetRequests(cloud);

    await pressCase.press({ page, point, cloud, write, changed });

    assert.ok(await until(answered, 15000), `no ${write.method} ${write.path} was answered`);
    assert.ok(await until(landed, 10000), "the change is shown");
    // Time for a second request to show up, had one been sent.
    await pause(scaled(1000));
    const statuses = await requestsTo(cloud, write.method, write.path);
    assert.equal(statuses.length, 1, `one ${write.method} ${write.path}, got statuses ${JSON.stringify(statuses)}`);
    assert.ok(statuses[0] >= 200 && statuses[0] < 300, `the write went through (${statuses[0]})`);
    if (walk.shows) assert.equal(await count(), before + walk.shows.by, "one change");
    assert.deepEqual(opened.errors, []);
  } finally {
    // A slow answer asked for and never taken must not hold the next case's requests.
    await control(cloud, "DELETE", "/fail-next");
  }
}

// The CSS form of a table target that counts cards (by their test id).
function selectorOf(target) {
  assert.ok(target.testId && !target.in, "a counted list is named by its cards' test id");
  return `[data-testid="${target.testId}"]`;
}

// The walks in table order, a few controls to a test (each test stands apart: ctest runs them in shards).
const walks = Object.entries(WALKS).flatMap(([key, entry]) =>
  Array.isArray(entry) ? entry.map((walk) => ({ key, walk })) : [],
);
const PER_TEST = 3;

export const tests = [];
for (let at = 0; at < walks.length; at += PER_TEST) {
  const group = walks.slice(at, at + PER_TEST);
  tests.push({
    name: `one request and one change however the control is pressed: ${group.map((g) => g.walk.control).join("; ")}`,
    needsCloud: true,
    async run({ browser, site, cloud }) {
      const failures = [];
      for (const { key, walk } of group) {
        const opened = await walkPage(browser, walk);
        try {
          for (const pressCase of CASES.filter((c) => c.applies(walk))) {
            try {
              await pressOnce(opened, site, cloud, walk, pressCase);
            } catch (err) {
              failures.push(`${key} (${walk.control}), ${pressCase.name}: ${err?.message ?? err}`);
            }
          }
        } finally {
          await opened.context.close();
        }
      }
      assert.deepEqual(failures, []);
    },
  });
}
