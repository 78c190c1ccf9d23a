// The page's progress kept in local storage, so that a detour through sign-in resumes it.
import { clampStep, emptyAnswers, layAnswers, type SurveyAnswers } from "./steps";

export const ONBOARDING_DRAFT_STORAGE_KEY = "kelvra-app-web:onboarding:draft:v1";

export interface OnboardingDraft {
  currentStep: number;
  surveyAnswers: SurveyAnswers;
  notificationEnabled: boolean;
  completedDemo: boolean;
  updatedAt: string;
}

/** A stored draft, when it counts: a number step and an object of answers. */
export function parseDraft(text: string | null, now: Date = new Date()): OnboardingDraft | undefined {
  if (!text) return undefined;
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return undefined;
  }
  if (!value || typeof value !== "object" || Array.isArray(value)) return undefined;
  const draft = value as Record<string, unknown>;
  if (typeof draft.currentStep !== "number") return undefined;
  if (!draft.surveyAnswers || typeof draft.surveyAnswers !== "object" || Array.isArray(draft.surveyAnswers))
    return undefined;
  return {
    currentStep: clampStep(draft.currentStep),
    surveyAnswers: layAnswers(emptyAnswers(), draft.surveyAnswers),
    notificationEnabled: Boolean(draft.notificationEnabled),
    completedDemo: Boolean(draft.completedDemo),
    updatedAt: typeof draft.updatedAt === "string" ? draft.updatedAt : now.toISOString(),
  };
}

export function readDraft(): OnboardingDraft | undefined {
  try {
    return parseDraft(localStorage.getItem(ONBOARDING_DRAFT_STORAGE_KEY));
  } catch {
    return undefined;
  }
}

export function writeDraft(draft: Omit<OnboardingDraft, "updatedAt">): void {
  try {
    localStorage.setItem(
      ONBOARDING_DRAFT_STORAGE_KEY,
      JSON.stringify({ ...draft, updatedAt: new Date().toISOString() }),
    );
  } catch {
    // Progress is kept only while storage allows.
  }
}

export function removeDraft(): void {
  try {
    localStorage.removeItem(ONBOARDING_DRAFT_STORAGE_KEY);
  } catch {
    // Nothing to remove.
  }
}
