// How to walk to each write control of the inventory (writeControls.test.ts) in a browser, keyed
// by the inventory's "file operation": the page it lives on, the steps that bring it into view, the
// control itself, the data the development cloud service must hold for it, the request its press
// sends and, where a press changes a list, the list that changes. An entry that cannot be reached in
// a browser says why instead. The browser test (tests/e2e/writeControls.e2e.mjs) walks this table;
// the unit test holds every press of the inventory to a walk or a reason.
//
// A target is found as a person finds it: { role, name } (en-US), { label }, { placeholder }, or a
// stable { testId }; `in` narrows it to inside another target. The first match is taken.
// Steps: { press: target } (one click), { double: target } (a double click), { fill: target, text },
// { see: target } (wait until shown), { notify: {...} } (the service pushes a notification to the
// person once the page listens, again until the control shows).
// In routes and request paths, {task}, {step}, {journey}, {stage}, {device} and {run} stand for the
// first seeded record's id, {checkin} for the first journey stage's second task. Request paths
// follow the rule of the service's injected failures: a closing "*" stands for any rest, an inner
// one for one segment ("/tasks/*/complete").
// `slides`: the control sits in a list whose next card moves under the pointer after the change.
// `fresh`: the change cannot be made again on the same account (each press case gets a new one).

import { HALF_MARATHON } from "../seeds.mjs";

/** An ISO time `days` from now. */
export const daysFromNow = (days) => new Date(Date.now() + days * 86400000).toISOString();

const byId = (testId, more = {}) => ({ testId, ...more });
const button = (name, more = {}) => ({ role: "button", name, ...more });
const radio = (name, more = {}) => ({ role: "radio", name, ...more });

// A day of three active tasks, each with steps; the first is a must-do for today.
const DAY = {
  tasks: [
    {
      title: "Renew the passport",
      status: "active",
      must_do_today: true,
      steps: [{ title: "Find the form" }, { title: "Fill it in" }, { title: "Sign it" }, { title: "Post it" }],
    },
    { title: "Water the plants", status: "active", steps: [{ title: "Fill the can" }] },
    { title: "Call the dentist", status: "active", steps: [{ title: "Find the number" }] },
  ],
};
// A task still a draft, as a capture becomes one: activating it puts it on the plan.
const DRAFT = { tasks: [{ title: "Plan the trip", status: "draft", steps: [{ title: "Pick the dates" }] }] };
// A task whose first step holds substeps (shown once the step is expanded).
const SUBSTEPS = {
  tasks: [
    {
      title: "Clean the flat",
      status: "active",
      steps: [
        { title: "Kitchen", substeps: [{ title: "Wipe the counters" }, { title: "Mop the floor" }] },
        { title: "Bathroom" },
      ],
    },
  ],
};
const OVERDUE = {
  tasks: [
    ...DAY.tasks,
    {
      title: "Pay the electricity bill",
      status: "active",
      scheduled_at: daysFromNow(-2),
      steps: [{ title: "Open the bank app" }],
    },
  ],
};
const INBOX = {
  inbox: [{ content: "Call Ana about Friday" }, { content: "Buy stamps" }, { content: "Book the garage" }],
};
const INBOX_TASK = { inbox: [{ content: "Book the garage", category: "task" }] };
const JOURNEY = { journeys: [HALF_MARATHON] };
const NOTICES = {
  notifications: [
    { type: "message", title: "Welcome to Norvanta", message: "Start with one small step." },
    { type: "message", title: "A tip", message: "Capture before you plan." },
  ],
};
const DEVICES = { devices: [{ name: "Desk", runs: [{ run_type: "command", request_payload: { command: "ls" } }] }] };

const FOCUS = "/focus?task={task}&step={step}&entry=hero-next-action";
const rowMenu = (title) => ({ press: byId("row-menu-button", { in: byId("timeline-row", { hasText: title }) }) });
const openChat = [{ press: { selector: "#aiFabDesktop" } }, { see: byId("quick-chat-panel") }];

// A timeline row's menu is one component on Today and on Tasks: its writes are walked alike on both.
const ROW = "Water the plants";
const rowWalks = (route) => ({
  complete: {
    control: "a row's complete",
    route,
    seed: DAY,
    reach: [rowMenu(ROW)],
    press: { role: "menuitem", name: "Complete" },
    write: { method: "POST", path: "/tasks/*/complete" },
  },
  delete: {
    control: "a row's delete",
    route,
    seed: DAY,
    reach: [rowMenu(ROW), { press: { role: "menuitem", name: "Delete task" } }],
    press: byId("row-delete-confirm"),
    write: { method: "DELETE", path: "/tasks/*" },
    shows: { count: byId("timeline-row"), by: -1 },
    slides: true,
  },
  snooze: {
    control: "a row's snooze",
    route,
    seed: DAY,
    reach: [rowMenu(ROW)],
    press: { role: "menuitem", name: "1 hour" },
    write: { method: "POST", path: "/tasks/*/snooze" },
  },
  mustDo: {
    control: "a row's must-do",
    route,
    seed: DAY,
    reach: [rowMenu(ROW)],
    press: { role: "menuitem", name: "Mark as must-do today" },
    write: { method: "PATCH", path: "/tasks/*" },
  },
  start: {
    control: "a row's start",
    route,
    seed: DAY,
    reach: [rowMenu(ROW)],
    press: { role: "menuitem", name: "Mark as in progress" },
    write: { method: "PATCH", path: "/tasks/*" },
  },
});
const TASKS_ROW = rowWalks("/tasks");
const TODAY_ROW = rowWalks("/today");

/** @type {Record<string, import("./writeControlWalks").Walk[] | { reason: string }>} */
export const WALKS = {
  "components/ai-modal/CaptureTab.tsx inboxApi.create": [
    {
      control: "quick capture's save",
      route: "/inbox",
      reach: [{ double: { selector: "#aiFabDesktop" } }, { fill: byId("capture-input"), text: "Call the bank" }],
      press: byId("capture-submit"),
      write: { method: "POST", path: "/inbox" },
    },
  ],
  "components/chat/useQuickChat.ts chatApi.clearHistory": [
    {
      control: "the chat's clear button",
      route: "/today",
      reach: [
        ...openChat,
        { fill: byId("chat-input"), text: "Hello" },
        { press: byId("chat-send") },
        { see: byId("chat-assistant-message") },
      ],
      press: button("Clear conversation"),
      write: { method: "DELETE", path: "/chat/history" },
    },
  ],
  "components/chat/useQuickChat.ts chatApi.createTurn": [
    {
      control: "the chat's send button",
      route: "/today",
      reach: [...openChat, { fill: byId("chat-input"), text: "Hello" }],
      press: byId("chat-send"),
      write: { method: "POST", path: "/chat/turns" },
    },
  ],
  "components/companion/useCompanionSession.ts companionApi.endSession": [
    {
      control: "the end button",
      route: "/companion",
      reach: [{ see: byId("companion-page") }],
      press: byId("companion-end"),
      write: { method: "POST", path: "/companion/sessions/*/end" },
    },
  ],
  "components/journey-records/JourneyTaskRecordPanel.tsx taskApi.createRecord": [
    {
      control: "the record's save button",
      route: "/task/{checkin}",
      seed: JOURNEY,
      reach: [
        { press: { role: "tab", name: "History" } },
        { press: button("Add record", { in: byId("task-records") }) },
        { fill: { placeholder: "For example: 5", in: { role: "dialog" } }, text: "42" },
      ],
      press: button("Add record", { in: { role: "dialog" } }),
      write: { method: "POST", path: "/tasks/{checkin}/records" },
    },
  ],
  "components/journeys/JourneyDashboard.tsx journeysApi.create": [
    {
      control: "the new journey's create button",
      route: "/inbox?tab=journeys",
      seed: JOURNEY,
      reach: [{ press: button("New journey") }, { fill: byId("journey-title"), text: "Learn Python" }],
      press: byId("journey-submit"),
      write: { method: "POST", path: "/journeys" },
    },
  ],
  "components/notifications/NotificationDropdown.tsx taskApi.snooze": [
    {
      control: "a reminder toast's snooze button",
      route: "/today",
      seed: { ...DAY, preferences: { notification_enabled: true } },
      focused: true,
      reach: [
        { see: byId("notification-bell") },
        {
          notify: {
            type: "task_reminder",
            title: "Renew the passport",
            message: "Starts in 5 minutes",
            payload: { task_id: "{task}" },
          },
        },
      ],
      press: button("Snooze 10 min", { in: { selector: "ol > li", hasText: "Starts in 5 minutes" } }),
      write: { method: "POST", path: "/tasks/{task}/snooze" },
    },
  ],
  "components/notifications/useMarkRead.ts notificationApi.markRead": [
    {
      control: "mark all as read",
      route: "/today",
      seed: NOTICES,
      reach: [{ press: byId("notification-bell") }],
      press: button("Mark all as read", { in: byId("notification-dropdown") }),
      write: { method: "POST", path: "/notifications/read" },
    },
  ],
  "pages/focus/useFocusSession.ts focusApi.completeStep": [
    {
      control: "complete step",
      route: FOCUS,
      seed: DAY,
      reach: [{ see: byId("focus-session") }],
      press: byId("focus-complete"),
      write: { method: "POST", path: "/focus/steps/complete" },
    },
  ],
  "pages/focus/useFocusSession.ts focusApi.handleStuck": [
    {
      control: "the ways out of being stuck",
      route: FOCUS,
      seed: DAY,
      reach: [{ see: byId("focus-session") }, { press: byId("focus-stuck") }],
      press: button("Try again for a bit"),
      write: { method: "POST", path: "/focus/stuck" },
    },
  ],
  "pages/focus/useFocusSession.ts focusApi.pauseSession": [
    {
      control: "pause",
      route: FOCUS,
      seed: DAY,
      reach: [{ see: byId("focus-session") }, { see: byId("focus-dial-caption", { hasText: "Focusing" }) }],
      press: byId("focus-dial-toggle"),
      write: { method: "POST", path: "/focus/sessions/*/pause" },
    },
    {
      control: "exit's pause",
      route: FOCUS,
      seed: DAY,
      reach: [{ see: byId("focus-dial-caption", { hasText: "Focusing" }) }, { press: byId("focus-exit") }],
      press: button("Pause and leave"),
      write: { method: "POST", path: "/focus/sessions/*/pause" },
    },
  ],
  "pages/focus/useFocusSession.ts focusApi.resumeSession": [
    {
      control: "resume",
      route: FOCUS,
      seed: DAY,
      reach: [
        { see: byId("focus-dial-caption", { hasText: "Focusing" }) },
        { press: byId("focus-dial-toggle") },
        { see: byId("focus-dial-caption", { hasText: "Paused" }) },
      ],
      press: byId("focus-dial-toggle"),
      write: { method: "POST", path: "/focus/sessions/*/resume" },
    },
  ],
  "pages/focus/useFocusSession.ts focusApi.startSession": [
    {
      control: "the next step's button",
      route: FOCUS,
      seed: DAY,
      reach: [{ see: byId("focus-session") }, { press: byId("focus-complete") }],
      press: byId("focus-continue"),
      write: { method: "POST", path: "/focus/sessions" },
    },
  ],
  "pages/inbox/useInboxPage.ts inboxApi.create": [
    {
      control: "the capture bar's add button",
      route: "/inbox",
      reach: [{ fill: byId("inbox-capture"), text: "Call the bank" }],
      press: button("Capture a thought, task or idea..."),
      write: { method: "POST", path: "/inbox" },
      shows: { count: byId("inbox-card"), by: 1 },
    },
  ],
  "pages/inbox/useInboxPage.ts inboxApi.delete": [
    {
      control: "the editor's delete button",
      route: "/inbox",
      seed: INBOX,
      reach: [{ press: byId("inbox-card") }],
      press: byId("inbox-detail-delete"),
      write: { method: "DELETE", path: "/inbox/*" },
      shows: { count: byId("inbox-card"), by: -1 },
      slides: true,
    },
  ],
  "pages/inbox/useInboxPage.ts inboxApi.update": [
    {
      control: "the editor's save",
      route: "/inbox",
      seed: INBOX,
      reach: [{ press: byId("inbox-card") }, { fill: byId("inbox-detail-content"), text: "Call Ana on Friday" }],
      press: byId("inbox-detail-save"),
      write: { method: "PATCH", path: "/inbox/*" },
    },
    {
      control: "organise all",
      route: "/inbox",
      seed: { inbox: [{ content: "Call Ana deadline friday" }] },
      reach: [{ press: byId("inbox-organize") }],
      press: byId("inbox-organize-confirm"),
      write: { method: "PATCH", path: "/inbox/*" },
    },
    {
      control: "organise all's undo",
      route: "/inbox",
      seed: { inbox: [{ content: "Call Ana deadline friday" }] },
      reach: [
        { press: byId("inbox-organize") },
        { press: byId("inbox-organize-confirm") },
        { see: byId("inbox-undo-banner") },
      ],
      press: byId("inbox-undo"),
      write: { method: "PATCH", path: "/inbox/*" },
    },
    {
      control: "make a task",
      route: "/inbox",
      seed: INBOX,
      // An item still to sort, made a task: its category is stored before the task is made.
      reach: [{ press: byId("inbox-card") }, { press: radio("Task", { exact: true, in: byId("inbox-detail") }) }],
      press: byId("inbox-detail-decompose"),
      write: { method: "PATCH", path: "/inbox/*" },
    },
  ],
  "pages/inbox/useInboxPage.ts taskApi.decompose": [
    {
      control: "make a task",
      route: "/inbox",
      seed: INBOX_TASK,
      reach: [{ press: byId("inbox-card") }],
      press: byId("inbox-detail-decompose"),
      write: { method: "POST", path: "/tasks/decompose" },
    },
  ],
  "pages/inbox/useInboxPage.ts taskApi.update": [
    {
      control: "make a task",
      route: "/inbox",
      seed: INBOX_TASK,
      reach: [{ press: byId("inbox-card") }],
      press: byId("inbox-detail-decompose"),
      write: { method: "PATCH", path: "/tasks/*" },
    },
  ],
  "pages/journeys/useJourneyDetail.ts journeysApi.createStage": [
    {
      control: "the stage dialog's save",
      route: "/journeys/{journey}",
      seed: JOURNEY,
      reach: [{ press: byId("add-stage") }, { fill: byId("stage-title"), text: "Race week" }],
      press: button("Add stage", { in: { role: "dialog" } }),
      write: { method: "POST", path: "/journeys/{journey}/stages" },
      shows: { count: byId("stage-item"), by: 1 },
    },
  ],
  "pages/journeys/useJourneyDetail.ts journeysApi.createStageTask": [
    {
      control: "the task dialog's save",
      route: "/journeys/{journey}",
      seed: JOURNEY,
      reach: [{ press: button("+ Add check-in") }, { fill: byId("task-title"), text: "Sunday review" }],
      press: button("Add check-in", { in: { role: "dialog" } }),
      write: { method: "POST", path: "/journeys/stages/{stage}/tasks" },
    },
  ],
  "pages/journeys/useJourneyDetail.ts journeysApi.updateStage": [
    {
      control: "the stage's status",
      route: "/journeys/{journey}",
      seed: JOURNEY,
      reach: [{ see: byId("stage-panel") }],
      press: button("Pause stage"),
      write: { method: "PATCH", path: "/journeys/stages/{stage}" },
    },
    {
      control: "the stage dialog's save",
      route: "/journeys/{journey}",
      seed: JOURNEY,
      reach: [{ press: button("Edit stage") }, { fill: byId("stage-title"), text: "Base miles" }],
      press: button("Save changes", { in: { role: "dialog" } }),
      write: { method: "PATCH", path: "/journeys/stages/{stage}" },
    },
  ],
  "pages/journeys/useJourneyDetail.ts journeysApi.updateStatus": [
    {
      control: "the journey's pause or resume",
      route: "/journeys/{journey}",
      seed: JOURNEY,
      reach: [{ see: byId("journey-detail") }],
      press: byId("journey-toggle"),
      write: { method: "POST", path: "/journeys/{journey}/status" },
    },
  ],
  "pages/local-runtime/devices/DevicesTab.tsx deviceApi.remove": [
    {
      control: "a device's delete",
      route: "/settings/local-runtime",
      seed: DEVICES,
      localAgent: { running: true },
      reach: [{ press: byId("tab-devices") }, { see: byId("device-card", { hasText: "Desk" }) }],
      press: button("Remove device"),
      write: { method: "DELETE", path: "/devices/{device}" },
    },
  ],
  "pages/local-runtime/devices/DevicesTab.tsx deviceApi.rename": [
    {
      control: "a device's rename",
      route: "/settings/local-runtime",
      seed: DEVICES,
      localAgent: { running: true },
      reach: [
        { press: byId("tab-devices") },
        { press: button("Rename", { in: byId("device-card") }) },
        { fill: { label: "Rename", in: byId("device-card") }, text: "Study" },
      ],
      press: button("Save", { in: byId("device-card") }),
      write: { method: "PATCH", path: "/devices/{device}" },
    },
  ],
  "pages/local-runtime/devices/DevicesTab.tsx deviceApi.resolveRunApproval": [
    {
      control: "a run's approve",
      route: "/settings/local-runtime",
      seed: DEVICES,
      localAgent: { running: true },
      reach: [{ press: byId("tab-devices") }, { press: button("Approvals and runs", { in: byId("device-card") }) }],
      press: button("Approve and run"),
      write: { method: "POST", path: "/devices/{device}/runs/{run}/approval" },
    },
    {
      control: "a run's deny",
      route: "/settings/local-runtime",
      seed: DEVICES,
      localAgent: { running: true },
      reach: [{ press: byId("tab-devices") }, { press: button("Approvals and runs", { in: byId("device-card") }) }],
      press: button("Deny", { in: byId("device-card") }),
      write: { method: "POST", path: "/devices/{device}/runs/{run}/approval" },
    },
  ],
  "pages/onboarding/Page.tsx onboardingApi.complete": [
    {
      control: "the last step's finish button",
      route: "/onboarding",
      seed: { onboardingCompleted: false },
      reach: [
        { press: byId("onboarding-start") },
        ...[2, 3, 4, 5, 6].flatMap((step) => [
          { see: { selector: `[data-testid="onboarding"][data-step="${step}"]` } },
          { press: button("Sometimes", { exact: true }) },
        ]),
        { fill: byId("demo-input"), text: "write the weekly report" },
        { press: byId("demo-submit") },
        { press: byId("demo-skip") },
        { see: byId("demo-first-step") },
        { press: byId("demo-enter-focus") },
        { press: byId("demo-done") },
        { see: byId("milestone-count") },
      ],
      press: byId("demo-complete"),
      write: { method: "POST", path: "/onboarding/complete" },
    },
  ],
  "pages/review/cards.tsx reviewApi.applyStrategies": [
    {
      control: "apply the chosen strategies",
      route: "/review",
      reach: [{ press: { role: "checkbox", in: byId("strategy-card") } }],
      press: button("Apply selected"),
      write: { method: "POST", path: "/review/strategy-suggestions/apply" },
    },
  ],
  "pages/settings/Page.tsx settingsApi.deleteAccount": [
    {
      control: "the deletion's confirm button",
      route: "/settings",
      reach: [{ press: byId("delete-account-trigger") }, { fill: byId("delete-account-input"), text: "DELETE" }],
      press: byId("delete-account-confirm"),
      write: { method: "DELETE", path: "/settings/account" },
    },
  ],
  "pages/settings/Page.tsx settingsApi.updateAccountInfo": [
    {
      control: "the account's save",
      route: "/settings",
      reach: [{ press: byId("account-edit") }, { fill: byId("account-name-field"), text: "Mia Rossi" }],
      press: byId("account-save"),
      write: { method: "PATCH", path: "/settings/account" },
    },
  ],
  "pages/settings/Page.tsx settingsApi.updatePersonalization": [
    {
      control: "the assistant's save",
      route: "/settings",
      reach: [{ fill: { placeholder: "For example: Sunny", in: byId("personalization-section") }, text: "Juno" }],
      press: button("Save changes", { in: byId("personalization-section") }),
      write: { method: "PATCH", path: "/settings/personalization" },
    },
    {
      control: "the assistant's reset",
      route: "/settings",
      // An edited background that differs from the compiled summary: the reset is offered.
      seed: {
        personalization: {
          compiled_user_background: "Works as a nurse on rotating shifts.",
          user_background: "Nurse, nights this month.",
          background_is_user_edited: true,
        },
      },
      reach: [{ press: { role: "tab", name: "Background", in: byId("personalization-section") } }],
      press: button("Use this summary", { in: byId("personalization-section") }),
      write: { method: "PATCH", path: "/settings/personalization" },
    },
  ],
  "pages/settings/Page.tsx settingsApi.updatePreferences": [
    {
      control: "a preference switch",
      route: "/settings",
      reach: [],
      press: byId("sound-milestone-switch"),
      write: { method: "PATCH", path: "/settings/preferences" },
    },
    {
      control: "a preference choice",
      route: "/settings",
      reach: [],
      press: { role: "radio", name: "Generous" },
      write: { method: "PATCH", path: "/settings/preferences" },
    },
    {
      control: "the language",
      route: "/settings",
      reach: [{ press: byId("language-select") }],
      press: byId("language-option-fr-FR"),
      write: { method: "PATCH", path: "/settings/preferences" },
    },
  ],
  "pages/task/useTaskPage.ts taskApi.deleteStep": [
    {
      control: "a step's delete",
      route: "/task/{task}",
      seed: DAY,
      reach: [{ see: byId("task-step") }],
      press: byId("task-step-delete"),
      write: { method: "DELETE", path: "/tasks/{task}/steps/*" },
      shows: { count: byId("task-step"), by: -1 },
      slides: true,
    },
  ],
  "pages/task/useTaskPage.ts taskApi.update": [
    {
      control: "the task's must-do toggle",
      route: "/task/{task}",
      seed: DAY,
      reach: [{ see: byId("task-step") }],
      press: byId("task-must-do"),
      write: { method: "PATCH", path: "/tasks/{task}" },
    },
    {
      control: "start now",
      route: "/task/{task}",
      seed: DAY,
      reach: [{ see: byId("task-step") }],
      press: byId("task-start-action"),
      write: { method: "PATCH", path: "/tasks/{task}" },
    },
    {
      control: "activate",
      route: "/task/{task}",
      seed: DRAFT,
      reach: [{ see: byId("task-step") }],
      press: byId("task-schedule-action"),
      write: { method: "PATCH", path: "/tasks/{task}" },
    },
  ],
  "pages/task/useTaskPage.ts taskApi.updateStep": [
    {
      control: "a step's tick",
      route: "/task/{task}",
      seed: DAY,
      reach: [{ see: byId("task-step") }],
      press: byId("task-step-box"),
      write: { method: "PATCH", path: "/tasks/{task}/steps/*" },
      slides: true,
    },
    {
      control: "a substep's tick",
      route: "/task/{task}",
      seed: SUBSTEPS,
      reach: [{ press: button("Show substeps", { in: byId("task-step") }) }, { see: byId("task-substep") }],
      press: { role: "checkbox", in: byId("task-substep") },
      write: { method: "PATCH", path: "/tasks/{task}/steps/*" },
    },
  ],
  "pages/tasks/useTasksPage.ts taskApi.complete": [TASKS_ROW.complete],
  "pages/tasks/useTasksPage.ts taskApi.delete": [TASKS_ROW.delete],
  "pages/tasks/useTasksPage.ts taskApi.snooze": [TASKS_ROW.snooze],
  "pages/tasks/useTasksPage.ts taskApi.update": [TASKS_ROW.mustDo, TASKS_ROW.start],
  "pages/today/TodayPage.tsx energyApi.setMode": [
    {
      control: "the top bar's power mode",
      route: "/today",
      reach: [],
      press: button("Low-energy day"),
      write: { method: "PUT", path: "/energy/mode" },
    },
  ],
  "pages/today/TodayPage.tsx taskApi.complete": [TODAY_ROW.complete],
  "pages/today/TodayPage.tsx taskApi.create": [
    {
      control: "add task",
      route: "/today",
      seed: DAY,
      reach: [],
      press: byId("timeline-add-task"),
      write: { method: "POST", path: "/tasks" },
    },
  ],
  "pages/today/TodayPage.tsx taskApi.delete": [TODAY_ROW.delete],
  "pages/today/TodayPage.tsx taskApi.snooze": [
    TODAY_ROW.snooze,
    {
      control: "the next action's snooze",
      route: "/today",
      seed: DAY,
      reach: [{ see: byId("hero-default") }],
      press: button("Snooze 30 minutes", { in: byId("hero-default") }),
      write: { method: "POST", path: "/tasks/{task}/snooze" },
    },
  ],
  "pages/today/TodayPage.tsx taskApi.update": [TODAY_ROW.mustDo, TODAY_ROW.start],
  "pages/today/arrange/useScheduleArrange.ts tasksApi.optimize": [
    {
      control: "the plan's confirm",
      route: "/today",
      seed: DAY,
      reach: [{ press: byId("timeline-optimize") }, { see: byId("arrange-confirm") }],
      press: byId("arrange-confirm"),
      write: { method: "POST", path: "/tasks/optimize" },
    },
  ],
  "pages/today/arrange/useScheduleArrange.ts tasksApi.reschedule": [
    {
      control: "the plan's confirm",
      route: "/today",
      seed: OVERDUE,
      reach: [{ press: button("Find new times", { in: byId("reschedule-alert") }) }, { see: byId("arrange-confirm") }],
      press: byId("arrange-confirm"),
      write: { method: "POST", path: "/tasks/reschedule" },
    },
  ],
  "pages/today/useLanguageChange.ts settingsApi.updatePreferences": [
    {
      control: "the top bar's language choice",
      route: "/today",
      reach: [{ press: byId("topbar-avatar") }],
      press: { selector: '[data-locale="fr-FR"]' },
      write: { method: "PATCH", path: "/settings/preferences" },
    },
  ],
};
