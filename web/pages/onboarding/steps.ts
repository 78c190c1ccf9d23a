// Steps of the onboarding: 0 welcome, 1 account, 2..6 the five questions, 7 the demo.

export const FIRST_STEP = 0;
export const ACCOUNT_STEP = 1;
export const FIRST_QUESTION_STEP = 2;
export const DEMO_STEP = 7;
export const PROGRESS_SEGMENTS = 7;

export const SURVEY_QUESTIONS = [
  { key: "q_start_difficulty", messages: "startDifficulty" },
  { key: "q_next_step_unclear", messages: "nextStepUnclear" },
  { key: "q_time_blindness", messages: "timeBlindness" },
  { key: "q_easy_distraction", messages: "easyDistraction" },
  { key: "q_forgetfulness", messages: "forgetfulness" },
] as const;

export type SurveyAnswerKey = (typeof SURVEY_QUESTIONS)[number]["key"];
export type SurveyAnswers = Record<SurveyAnswerKey, number | null>;

export const SURVEY_OPTIONS = [
  { value: 0, label: "never" },
  { value: 1, label: "sometimes" },
  { value: 2, label: "often" },
  { value: 3, label: "always" },
] as const;

export function emptyAnswers(): SurveyAnswers {
  return {
    q_start_difficulty: null,
    q_next_step_unclear: null,
    q_time_blindness: null,
    q_easy_distraction: null,
    q_forgetfulness: null,
  };
}

/** An answer as stored: null or an integer 0..3. */
export function readAnswer(value: unknown): number | null | undefined {
  if (value === null) return null;
  return typeof value === "number" && Number.isInteger(value) && value >= 0 && value <= 3 ? value : undefined;
}

/** The given answers laid over the current ones, key by key (unknown keys and values left out). */
export function layAnswers(current: SurveyAnswers, over: unknown): SurveyAnswers {
  const next = { ...current };
  if (!over || typeof over !== "object" || Array.isArray(over)) return next;
  for (const { key } of SURVEY_QUESTIONS) {
    if (!Object.prototype.hasOwnProperty.call(over, key)) continue;
    const value = readAnswer((over as Record<string, unknown>)[key]);
    if (value !== undefined) next[key] = value;
  }
  return next;
}

export function clampStep(step: number): number {
  if (!Number.isFinite(step)) return FIRST_STEP;
  return Math.min(DEMO_STEP, Math.max(FIRST_STEP, Math.trunc(step)));
}

/** The `step` query: a number text gives that step (clamped), anything else step 0. */
export function stepFromQuery(value: string): number {
  const trimmed = value.trim();
  const parsed = trimmed === "" ? NaN : Number(trimmed);
  return Number.isNaN(parsed) ? FIRST_STEP : clampStep(parsed);
}

/** The step on screen: signed in, the account step is skipped; signed out, only 0 and 1 are open. */
export function shownStep(step: number, signedIn: boolean): number {
  if (signedIn) return step === ACCOUNT_STEP ? FIRST_QUESTION_STEP : step;
  return step === FIRST_STEP ? FIRST_STEP : ACCOUNT_STEP;
}

/** The step after answering the question on `step`. */
export function stepAfterAnswer(step: number): number {
  const index = step - FIRST_QUESTION_STEP;
  return index >= SURVEY_QUESTIONS.length - 1 ? DEMO_STEP : step + 1;
}

/** Where the account step's sign-in comes back to. */
export function afterSignInPath(step: number): string {
  return `/onboarding?step=${step > ACCOUNT_STEP ? step : FIRST_QUESTION_STEP}`;
}

export const ACCOUNT_FAILURE_PATH = "/onboarding?step=1";
