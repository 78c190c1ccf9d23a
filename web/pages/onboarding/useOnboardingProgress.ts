// The onboarding's progress: step, answers and the two flags, read from the draft and the query
// once the page has opened, and written back to the draft on every change.
import { useEffect, useRef, useState } from "react";
import { readDraft, writeDraft } from "./draft";
import { emptyAnswers, stepFromQuery, type SurveyAnswers } from "./steps";

export interface OnboardingProgress {
  step: number;
  answers: SurveyAnswers;
  notificationEnabled: boolean;
  completedDemo: boolean;
}

export function initialProgress(search: string): OnboardingProgress {
  const draft = readDraft();
  const progress: OnboardingProgress = draft
    ? {
        step: draft.currentStep,
        answers: draft.surveyAnswers,
        notificationEnabled: draft.notificationEnabled,
        completedDemo: draft.completedDemo,
      }
    : { step: 0, answers: emptyAnswers(), notificationEnabled: false, completedDemo: false };
  const query = new URLSearchParams(search).get("step");
  if (query !== null) progress.step = stepFromQuery(query);
  return progress;
}

export function useOnboardingProgress(search: string) {
  const [progress, setProgress] = useState<OnboardingProgress | undefined>(undefined);
  // Set once the draft has been removed, so that no later write brings it back.
  const finished = useRef(false);

  // After hydration: the prerendered page knows neither the draft nor the query.
  useEffect(() => {
    setProgress(initialProgress(search));
    // eslint-disable-next-line react-hooks/exhaustive-deps -- read once as the page opens; from then on the page's own state leads
  }, []);

  useEffect(() => {
    if (!progress || finished.current) return;
    writeDraft({
      currentStep: progress.step,
      surveyAnswers: progress.answers,
      notificationEnabled: progress.notificationEnabled,
      completedDemo: progress.completedDemo,
    });
  }, [progress]);

  return { progress, setProgress, finished };
}
