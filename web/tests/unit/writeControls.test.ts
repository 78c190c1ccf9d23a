// @vitest-environment node
// The inventory of the interface's writes. Every call of a write operation (found by rule in
// writeCallScan.ts) is listed here with what sets it off: a press of a control, which must run
// through a `useOneAtATime` guard (one request per intent), or something that is not a press (typed
// text saved after a pause, a drag, a background job), which says so. A new write anywhere fails
// this test until it is listed, and a listed press that loses its guard fails it too. Every press
// has its walk for the browser test (writeControlWalks.mjs), or the reason it cannot be reached.
import { readFileSync, readdirSync } from "node:fs";
import { dirname, join, relative, resolve, sep } from "node:path";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";
import { writeCalls, writeOperations, type SourceText } from "./writeCallScan";
import { WALKS } from "./writeControlWalks.mjs";

const WEB_ROOT = resolve(dirname(fileURLToPath(import.meta.url)), "../..");

function sources(dir: string, out: SourceText[] = []): SourceText[] {
  for (const entry of readdirSync(dir, { withFileTypes: true })) {
    const full = join(dir, entry.name);
    if (entry.isDirectory()) sources(full, out);
    else if (/\.tsx?$/.test(entry.name) && !entry.name.endsWith(".d.ts"))
      out.push({ path: relative(WEB_ROOT, full).split(sep).join("/"), text: readFileSync(full, "utf8") });
  }
  return out;
}

// Writes sent by the local runtime section's buttons through the section's one runner.
const RUNNER = "through the section's runner (useBusyAction), which runs each press through the guard";

// file, operation, the controls whose press sends it (each call from a press runs through a guard),
// and why any other call of it is no press ("" where there is none).
const INVENTORY: Array<[file: string, operation: string, presses: string, otherwise: string]> = [
  [
    "components/achievements/AchievementNotificationBridge.tsx",
    "notificationApi.markSingleRead",
    "",
    "an unlock shown marks its notice read",
  ],
  ["components/ai-modal/CaptureTab.tsx", "inboxApi.create", "quick capture's save (and Ctrl+Enter)", ""],
  ["components/chat/useQuickChat.ts", "chatApi.clearHistory", "the chat's clear button", ""],
  ["components/chat/useQuickChat.ts", "chatApi.createTurn", "the chat's send button (and Enter)", ""],
  [
    "components/companion/useCompanionSession.ts",
    "companionApi.appendEvent",
    "",
    "the session's events, queued as they happen",
  ],
  [
    "components/companion/useCompanionSession.ts",
    "companionApi.endSession",
    "the end button",
    "leaving the page ends the session",
  ],
  [
    "components/companion/useCompanionSession.ts",
    "companionApi.startSession",
    "",
    "the page starts its session on arrival",
  ],
  [
    "components/companion/useCompanionSession.ts",
    "companionApi.updateSession",
    "",
    "follows each mode the person picks, so the service ends on the shown one",
  ],
  ["components/journey-records/JourneyTaskRecordPanel.tsx", "taskApi.createRecord", "the record's save button", ""],
  ["components/journeys/JourneyDashboard.tsx", "journeysApi.create", "the new journey's create button (and Enter)", ""],
  ["components/notifications/NotificationDropdown.tsx", "taskApi.snooze", "a reminder toast's snooze button", ""],
  ["components/notifications/useMarkRead.ts", "notificationApi.markRead", "mark all as read", ""],
  [
    "components/notifications/useMarkRead.ts",
    "notificationApi.markSingleRead",
    "",
    "opening a notice marks it read (the same state however often)",
  ],
  ["lib/auth/AuthProvider.tsx", "authApi.logout", "", "signing out (the same state however often)"],
  [
    "lib/auth/AuthProvider.tsx",
    "settingsApi.updatePreferences",
    "",
    "the language picked before sign-in, stored after it",
  ],
  ["lib/saving/replayAtStart.ts", "inboxApi.update", "", "what was typed and not confirmed, sent again at a start"],
  ["lib/saving/replayAtStart.ts", "taskApi.update", "", "what was typed and not confirmed, sent again at a start"],
  ["lib/saving/replayAtStart.ts", "taskApi.updateStep", "", "what was typed and not confirmed, sent again at a start"],
  [
    "pages/companion-bak/useVariantCompanion.ts",
    "companionApi.linkMessage",
    "",
    "each assistant reply is linked once, by its id",
  ],
  ["pages/crisis/Page.tsx", "crisisApi.logAccess", "", "a log of each contact opened, never a change"],
  ["pages/focus/useFocusSession.ts", "focusApi.completeStep", "complete step", ""],
  [
    "pages/focus/useFocusSession.ts",
    "focusApi.createDistraction",
    "",
    "a typed note, taken out of its field as it is sent",
  ],
  ["pages/focus/useFocusSession.ts", "focusApi.handleStuck", "the ways out of being stuck", ""],
  ["pages/focus/useFocusSession.ts", "focusApi.pauseSession", "pause, and exit's pause", ""],
  ["pages/focus/useFocusSession.ts", "focusApi.resumeSession", "resume", "the automatic resume on arrival"],
  [
    "pages/focus/useFocusSession.ts",
    "focusApi.startSession",
    "the next step's button",
    "the automatic start on arrival",
  ],
  ["pages/inbox/useInboxPage.ts", "inboxApi.create", "the capture bar's add button (and Enter)", ""],
  ["pages/inbox/useInboxPage.ts", "inboxApi.delete", "the editor's delete button", ""],
  [
    "pages/inbox/useInboxPage.ts",
    "inboxApi.update",
    "the editor's save, organise all and its undo, make a task",
    "an editor's text from the journal, sent again as the page opens",
  ],
  ["pages/inbox/useInboxPage.ts", "taskApi.decompose", "make a task", ""],
  ["pages/inbox/useInboxPage.ts", "taskApi.update", "make a task", ""],
  ["pages/journeys/useJourneyDetail.ts", "journeysApi.createStage", "the stage dialog's save", ""],
  ["pages/journeys/useJourneyDetail.ts", "journeysApi.createStageTask", "the task dialog's save", ""],
  [
    "pages/journeys/useJourneyDetail.ts",
    "journeysApi.updateStage",
    "the stage's status and the stage dialog's save",
    "",
  ],
  ["pages/journeys/useJourneyDetail.ts", "journeysApi.updateStatus", "the journey's pause or resume", ""],
  ["pages/local-runtime/devices/DevicesTab.tsx", "deviceApi.remove", "a device's delete", ""],
  ["pages/local-runtime/devices/DevicesTab.tsx", "deviceApi.rename", "a device's rename", ""],
  ["pages/local-runtime/devices/DevicesTab.tsx", "deviceApi.resolveRunApproval", "a run's approve and deny", ""],
  ["pages/local-runtime/useCapabilityChoice.ts", "settingsApi.updatePreferences", "", RUNNER],
  ["pages/local-runtime/useDevicePairing.ts", "deviceApi.pair", "", RUNNER],
  ["pages/local-runtime/useDevicePairing.ts", "deviceApi.rename", "", RUNNER],
  ["pages/onboarding/DemoStep.tsx", "onboardingApi.decomposeTask", "", "a demo breakdown, made once per typed goal"],
  ["pages/onboarding/Page.tsx", "onboardingApi.complete", "the last step's finish button", ""],
  [
    "pages/onboarding/Page.tsx",
    "onboardingApi.submitSurvey",
    "",
    "the answers so far, saved one after another (the newest wins)",
  ],
  [
    "pages/onboarding/Page.tsx",
    "settingsApi.updatePreferences",
    "",
    "the language picked before sign-in, stored after it",
  ],
  ["pages/review/cards.tsx", "reviewApi.applyStrategies", "apply the chosen strategies", ""],
  ["pages/settings/Page.tsx", "settingsApi.deleteAccount", "the deletion's confirm button", ""],
  ["pages/settings/Page.tsx", "settingsApi.updateAccountInfo", "the account's save", ""],
  ["pages/settings/Page.tsx", "settingsApi.updatePersonalization", "the assistant's save and reset", ""],
  ["pages/settings/Page.tsx", "settingsApi.updatePreferences", "every preference switch and choice, the language", ""],
  ["pages/task/useTaskPage.ts", "taskApi.addStep", "", "a typed step, taken out of its field as it is sent"],
  [
    "pages/task/useTaskPage.ts",
    "taskApi.decompose",
    "",
    "the automatic breakdown of a new task (break down again reaches it through its guard)",
  ],
  ["pages/task/useTaskPage.ts", "taskApi.deleteStep", "a step's delete", ""],
  [
    "pages/task/useTaskPage.ts",
    "taskApi.update",
    "activate, start now, the task's toggles",
    "typed fields saved as they are left, and the breakdown's density",
  ],
  [
    "pages/task/useTaskPage.ts",
    "taskApi.updateStep",
    "a step's or substep's tick",
    "typed step titles and notes, and the order after a drag",
  ],
  ["pages/tasks/useTasksPage.ts", "taskApi.complete", "a row's complete", ""],
  ["pages/tasks/useTasksPage.ts", "taskApi.delete", "a row's delete", ""],
  ["pages/tasks/useTasksPage.ts", "taskApi.snooze", "a row's snooze", ""],
  ["pages/tasks/useTasksPage.ts", "taskApi.update", "a row's must-do and start", ""],
  ["pages/today/TodayPage.tsx", "energyApi.setMode", "the top bar's power mode", ""],
  ["pages/today/TodayPage.tsx", "taskApi.complete", "a row's complete", ""],
  ["pages/today/TodayPage.tsx", "taskApi.create", "add task", ""],
  ["pages/today/TodayPage.tsx", "taskApi.delete", "a row's delete", ""],
  ["pages/today/TodayPage.tsx", "taskApi.snooze", "a row's snooze, the next action's snooze", ""],
  ["pages/today/TodayPage.tsx", "taskApi.update", "a row's must-do and start", ""],
  [
    "pages/today/arrange/useScheduleArrange.ts",
    "tasksApi.optimize",
    "the plan's confirm",
    "the preview (a dry run that changes nothing)",
  ],
  [
    "pages/today/arrange/useScheduleArrange.ts",
    "tasksApi.reschedule",
    "the plan's confirm",
    "the preview (a dry run that changes nothing)",
  ],
  [
    "pages/today/text-view/checklistApi.ts",
    "tasksApi.batchTreeMutate",
    "",
    "the typed list, saved after a pause in typing, and its draft sent again at a start",
  ],
  ["pages/today/useLanguageChange.ts", "settingsApi.updatePreferences", "the top bar's language choice", ""],
];

const operations = writeOperations(sources(join(WEB_ROOT, "api/operations")));
const found = ["pages", "components", "lib", "app", "locale"].flatMap((dir) =>
  writeCalls(sources(join(WEB_ROOT, dir)), operations),
);

describe("the write controls", () => {
  it("lists every write of the interface, and only those", () => {
    const listed = INVENTORY.map(([file, operation]) => `${file} ${operation}`);
    expect(new Set(listed).size).toBe(listed.length);
    expect([...new Set(found.map((c) => `${c.path} ${c.operation}`))].sort()).toEqual([...listed].sort());
  });

  it.each(INVENTORY)("%s %s: presses run through the guard", (file, operation, presses, otherwise) => {
    const calls = found.filter((c) => c.path === file && c.operation === operation);
    // A press listed has a guarded call; a call that is not guarded has a reason to be no press.
    expect(calls.some((c) => c.guarded)).toBe(presses !== "");
    expect(calls.some((c) => !c.guarded)).toBe(otherwise !== "");
  });

  it("every press has a walk for the browser test, or the reason it cannot be reached", () => {
    const pressed = INVENTORY.filter(([, , presses]) => presses !== "").map(([file, op]) => `${file} ${op}`);
    expect(Object.keys(WALKS).sort()).toEqual([...pressed].sort());
    for (const key of pressed) {
      const walk = WALKS[key];
      if (Array.isArray(walk)) {
        expect(walk.length, key).toBeGreaterThan(0);
        for (const w of walk) {
          expect(w.route, key).toMatch(/^\//);
          expect(w.write.method, key).toMatch(/^(POST|PATCH|PUT|DELETE)$/);
          expect(w.write.path, key).toMatch(/^\/[^?]*$/);
        }
      } else expect(walk.reason.trim(), key).not.toBe("");
    }
  });

  it("the local runtime's buttons run through the guard of their shared runner", () => {
    const runner = readFileSync(join(WEB_ROOT, "pages/local-runtime/useBusyAction.ts"), "utf8");
    expect(runner).toMatch(/const guard = useOneAtATime\(\);[\s\S]*await guard\.run\(/);
    for (const [file, , , otherwise] of INVENTORY)
      if (otherwise === RUNNER) expect(readFileSync(join(WEB_ROOT, file), "utf8")).toMatch(/\bBusyRunner\b/);
  });

  it("finds writes by their method, a guarded press, an unguarded one and one guarded through a helper", () => {
    const api: SourceText = {
      path: "api/x.ts",
      text: `export const xApi = { get(id) { return r(id); }, save(id) { return r(id, json("PATCH")); } };`,
    };
    const ops = writeOperations([api]);
    expect([...ops]).toEqual(["xApi.save"]);
    const page: SourceText = {
      path: "pages/x/Page.tsx",
      text: `
        function Page() {
          const guard = useOneAtATime();
          const { run: once } = useOneAtATime();
          const viaHelper = (work) => once(work);
          const inner = async () => { await xApi.save(3); };
          return <>
            <button onClick={() => guard.run(() => xApi.save(1))} />
            <button onClick={() => xApi.save(2)} />
            <button onClick={() => viaHelper(inner)} />
          </>;
        }`,
    };
    // In the order they stand: the helper's work, the guarded button's, the bare button's.
    expect(writeCalls([page], ops).map((c) => c.guarded)).toEqual([true, true, false]);
  });
});
