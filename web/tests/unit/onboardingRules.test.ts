import { describe, expect, it, vi } from "vitest";
import {
  afterSignInPath,
  clampStep,
  emptyAnswers,
  shownStep,
  stepAfterAnswer,
  stepFromQuery,
} from "@/pages/onboarding/steps";
import { parseDraft } from "@/pages/onboarding/draft";
import { planFromTask, scenarioFor } from "@/pages/onboarding/demoPlan";
import { SurveySaver, type SurveyPayload } from "@/pages/onboarding/surveySaver";
import { dashLength } from "@/pages/onboarding/milestoneGeometry";

describe("steps", () => {
  it.each([
    ["5", 5],
    ["12", 7],
    ["-3", 0],
    ["2.7", 2],
    ["abc", 0],
    ["", 0],
    [" 3 ", 3],
  ])("query step %j opens step %i", (text, step) => expect(stepFromQuery(text)).toBe(step));

  it.each([
    [Number.NaN, 0],
    [Infinity, 0],
    [9, 7],
  ])("clamps %d to %i", (value, step) => expect(clampStep(value)).toBe(step));

  it.each([
    [0, true, 0],
    [1, true, 2],
    [5, true, 5],
    [7, true, 7],
    [0, false, 0],
    [1, false, 1],
    [5, false, 1],
    [7, false, 1],
  ])("step %i, signed in %s, shows %i", (step, signedIn, shown) => expect(shownStep(step, signedIn)).toBe(shown));

  it("moves through the questions to the demo and comes back to the right step after sign-in", () => {
    expect([2, 3, 4, 5, 6].map(stepAfterAnswer)).toEqual([3, 4, 5, 6, 7]);
    expect(afterSignInPath(5)).toBe("/onboarding?step=5");
    expect(afterSignInPath(1)).toBe("/onboarding?step=2");
    expect(afterSignInPath(0)).toBe("/onboarding?step=2");
  });
});

describe("draft", () => {
  const now = new Date("2026-01-02T03:04:05.000Z");
  it.each([
    [{ currentStep: 12, surveyAnswers: {} }, { currentStep: 7 }],
    [
      {
        currentStep: 3,
        surveyAnswers: { q_time_blindness: 2, q_forgetfulness: 9, other: 1 },
        notificationEnabled: 1,
        completedDemo: "",
      },
      {
        currentStep: 3,
        surveyAnswers: { ...emptyAnswers(), q_time_blindness: 2 },
        notificationEnabled: true,
        completedDemo: false,
      },
    ],
    [{ currentStep: 2, surveyAnswers: {}, updatedAt: "then" }, { updatedAt: "then" }],
    [{ currentStep: 2, surveyAnswers: {} }, { updatedAt: now.toISOString() }],
  ])("reads %j", (stored, expected) => expect(parseDraft(JSON.stringify(stored), now)).toMatchObject(expected));

  it.each([
    null,
    "",
    "{",
    "[]",
    JSON.stringify({ currentStep: "3", surveyAnswers: {} }),
    JSON.stringify({ currentStep: 3, surveyAnswers: [] }),
    JSON.stringify({ currentStep: 3, surveyAnswers: "x" }),
  ])("ignores %j", (text) => expect(parseDraft(text)).toBeUndefined());
});

describe("demo plan", () => {
  it.each([
    ["写周报", "report"],
    ["Monthly REPORT", "report"],
    ["rédiger le rapport", "report"],
    ["收拾房间", "room"],
    ["ordenar la habitación", "room"],
    ["Make the PPT", "slides"],
    ["make the ppt", "generic"],
    ["préparer les diapos", "slides"],
    ["call mum", "generic"],
  ])("%j -> %s", (text, scenario) => expect(scenarioFor(text)).toBe(scenario));

  it("takes the marked first step and at most three further ones in order", () => {
    const steps = [
      { id: "a", title: "third", order: 3 },
      { id: "b", title: "first", order: 1, is_mva: true },
      { id: "c", title: "", order: 2 },
      { id: "d", title: "fourth", order: 4 },
      { id: "e", title: "fifth", order: 5 },
      { id: "f", title: "sixth", order: 6 },
    ];
    expect(planFromTask({ title: "T", steps })).toEqual({ first: "first", further: ["third", "fourth", "fifth"] });
    expect(
      planFromTask({
        title: "T",
        steps: [
          { id: "x", title: "one", order: 0 },
          { id: "y", title: "two", order: 1 },
        ],
        mva_step_id: "y",
      }),
    ).toEqual({ first: "two", further: ["one"] });
    expect(planFromTask({ title: "T", steps: [] })).toEqual({ first: "T", further: [] });
  });

  it("keeps the streak's dash within bounds", () => {
    expect([100, 500, 2000].map(dashLength)).toEqual([70, 90, 180]);
  });
});

describe("background survey saves", () => {
  function deferred() {
    let resolve!: (v: { id: string }) => void;
    let reject!: (e: unknown) => void;
    const promise = new Promise<{ id: string }>((res, rej) => ((resolve = res), (reject = rej)));
    return { promise, resolve, reject };
  }
  const payload = (n: number): SurveyPayload => ({
    answers: { q_start_difficulty: n },
    notification_enabled: false,
    completed_demo: false,
  });

  it("sends one at a time and never sends older answers after newer ones", async () => {
    const sent: SurveyPayload[] = [];
    const replies: ReturnType<typeof deferred>[] = [];
    const ids: string[] = [];
    const saver = new SurveySaver(
      (p) => {
        sent.push(p);
        const d = deferred();
        replies.push(d);
        return d.promise;
      },
      (id) => ids.push(id),
    );
    saver.save(payload(0));
    saver.save(payload(1));
    saver.save(payload(2));
    expect(sent).toEqual([payload(0)]);
    replies[0].reject(new Error("offline"));
    await vi.waitFor(() => expect(sent).toHaveLength(2));
    expect(sent[1]).toEqual(payload(2));
    replies[1].resolve({ id: "srv_1" });
    const final = saver.saveNow({ ...payload(3), completed_demo: true });
    await vi.waitFor(() => expect(sent).toHaveLength(3));
    replies[2].resolve({ id: "srv_1" });
    expect(await final).toBe("srv_1");
    expect(ids).toEqual(["srv_1", "srv_1"]);
  });
});
