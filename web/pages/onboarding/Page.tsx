import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useLocation, useNavigate } from "react-router";
import { useTranslations } from "use-intl";
import { onboardingApi } from "@/api/operations/onboarding";
import { settingsApi } from "@/api/operations/settings";
import { useAuth } from "@/lib/auth/AuthProvider";
import { toast } from "@/components/toast/store";
import { GlassCard, ProgressBar } from "@/components/ui/pieces";
import { Spinner } from "@/components/ui/Spinner";
import { PreAuthFloatingControls } from "@/locale/PreAuthFloatingControls";
import { usePreAuthLocaleSelection } from "@/locale/hooks";
import { getPreAuthLocaleSelection } from "@/locale/locales";
import { syncPreAuthLocale } from "@/locale/preAuthSync";
import { useAppLocaleController } from "@/locale/AppLocaleProvider";
import {
  getThirdPartyAuthError,
  getThirdPartyAuthErrorMessageKey,
  getThirdPartyAuthProviderMessageKey,
  startAppleLogin,
  startGoogleLogin,
} from "@/components/third-party-auth";
import { removeDraft } from "./draft";
import { DemoStep } from "./DemoStep";
import { AccountStep, SurveyStep, WelcomeStep } from "./StepViews";
import { SurveySaver } from "./surveySaver";
import { useOnboardingProgress } from "./useOnboardingProgress";
import {
  ACCOUNT_FAILURE_PATH,
  ACCOUNT_STEP,
  DEMO_STEP,
  FIRST_QUESTION_STEP,
  PROGRESS_SEGMENTS,
  SURVEY_QUESTIONS,
  afterSignInPath,
  layAnswers,
  shownStep,
  stepAfterAnswer,
} from "./steps";
import { useOneAtATime } from "@/lib/saving/useOneAtATime";

const SIGNED_OUT = "";

export default function OnboardingPage() {
  const t = useTranslations("Onboarding");
  const tAuth = useTranslations("ThirdPartyAuth");
  const { user, loading } = useAuth();
  const navigate = useNavigate();
  const location = useLocation();
  const localeSelection = usePreAuthLocaleSelection();
  const localeController = useAppLocaleController();
  const { progress, setProgress, finished } = useOnboardingProgress(location.search);
  const [surveyId, setSurveyId] = useState<string | undefined>(undefined);
  const [readyFor, setReadyFor] = useState<string | undefined>(undefined);
  const [redirecting, setRedirecting] = useState(false);
  const [completing, setCompleting] = useState(false);
  // The last step's button finishes the onboarding once per press.
  const { run: completeOnce } = useOneAtATime();
  const localeSavedFor = useRef<string | undefined>(undefined);
  const userId = user?.id;
  const signedIn = Boolean(userId);

  const saver = useMemo(() => new SurveySaver((payload) => onboardingApi.submitSurvey(payload), setSurveyId), []);

  // A signed-in person never stands on the account step.
  useEffect(() => {
    if (signedIn && progress?.step === ACCOUNT_STEP) setProgress((p) => p && { ...p, step: FIRST_QUESTION_STEP });
  }, [signedIn, progress?.step, setProgress]);

  // A language picked before sign-in becomes the person's preference.
  useEffect(() => {
    if (!userId || localeSavedFor.current === userId) return;
    const choice = getPreAuthLocaleSelection();
    if (!choice) return;
    localeSavedFor.current = userId;
    syncPreAuthLocale({
      getPreferences: () => settingsApi.getPreferences(),
      updatePreferences: (changes) => settingsApi.updatePreferences(changes),
      setLocale: localeController.setLocale,
    }).catch((err) => console.error("Failed to sync pre-auth locale preference:", err));
  }, [userId, localeController.setLocale]);

  // Ready once the session is known: a completed onboarding leaves for Today; else the saved
  // answers are laid over the draft's.
  useEffect(() => {
    if (loading) return;
    if (!userId) {
      setReadyFor(SIGNED_OUT);
      return;
    }
    let live = true;
    (async () => {
      try {
        const status = await onboardingApi.getStatus();
        if (!live) return;
        if (status?.onboarding_completed === true) {
          setRedirecting(true);
          finished.current = true;
          removeDraft();
          navigate("/today", { replace: true });
          return;
        }
      } catch (err) {
        console.error("Failed to load onboarding status:", err);
      }
      if (!live) return;
      setReadyFor(userId);
      try {
        const saved = await onboardingApi.getSurvey();
        if (!live || !saved || typeof saved !== "object" || !saved.answers) return;
        setProgress(
          (p) =>
            p && {
              ...p,
              answers: layAnswers(p.answers, saved.answers),
              notificationEnabled: Boolean(saved.notification_enabled),
              completedDemo: Boolean(saved.completed_demo),
            },
        );
        if (typeof saved.id === "string" && saved.id) setSurveyId(saved.id);
      } catch (err) {
        console.error("Failed to load onboarding survey:", err);
      }
    })();
    return () => {
      live = false;
    };
  }, [loading, userId, navigate, setProgress, finished]);

  const shown = progress ? shownStep(progress.step, signedIn) : 0;

  // A failed Apple or Google attempt comes back to the account step with its error.
  useEffect(() => {
    if (!progress || signedIn || shown !== ACCOUNT_STEP) return;
    const failed = getThirdPartyAuthError(new URLSearchParams(location.search));
    if (!failed) return;
    toast({
      title: tAuth("title"),
      description: tAuth(getThirdPartyAuthErrorMessageKey(failed.error), {
        provider: tAuth(getThirdPartyAuthProviderMessageKey(failed.provider)),
      }),
      variant: "destructive",
    });
    navigate(ACCOUNT_FAILURE_PATH, { replace: true });
  }, [progress, signedIn, shown, location.search, navigate, tAuth]);

  const goTo = useCallback((step: number) => setProgress((p) => p && { ...p, step }), [setProgress]);

  function answer(value: number) {
    if (!progress) return;
    const question = SURVEY_QUESTIONS[shown - FIRST_QUESTION_STEP];
    const answers = { ...progress.answers, [question.key]: value };
    setProgress({ ...progress, answers, step: stepAfterAnswer(shown) });
    if (signedIn)
      saver.save({
        answers,
        notification_enabled: progress.notificationEnabled,
        completed_demo: progress.completedDemo,
      });
  }

  function complete() {
    return completeOnce(completeNow);
  }

  async function completeNow() {
    if (!progress) return;
    setProgress({ ...progress, completedDemo: true });
    if (!signedIn) {
      navigate(`/login?next=${encodeURIComponent(`/onboarding?step=${DEMO_STEP}`)}`);
      return;
    }
    setCompleting(true);
    const id =
      (await saver.saveNow({
        answers: progress.answers,
        notification_enabled: progress.notificationEnabled,
        completed_demo: true,
      })) ?? surveyId;
    try {
      await onboardingApi.complete((id ? { survey_id: id } : {}) as { survey_id: string });
      finished.current = true;
      removeDraft();
    } catch (err) {
      console.error("Failed to complete onboarding:", err);
    }
    navigate("/today");
  }

  const ready = progress && !loading && !redirecting && readyFor === (userId ?? SIGNED_OUT);
  if (!ready) {
    return (
      <main
        className="flex min-h-screen items-center justify-center bg-amber-50 dark:bg-stone-950"
        data-testid="onboarding-loading"
      >
        <Spinner />
      </main>
    );
  }

  const after = afterSignInPath(progress.step);
  const question =
    shown >= FIRST_QUESTION_STEP && shown < DEMO_STEP ? SURVEY_QUESTIONS[shown - FIRST_QUESTION_STEP] : undefined;

  return (
    <main
      className="min-h-screen bg-gradient-to-b from-amber-50 to-orange-50 px-4 pb-10 pt-28 sm:pt-20 dark:from-stone-950 dark:to-stone-900"
      data-testid="onboarding"
      data-step={shown}
    >
      <PreAuthFloatingControls
        locale={localeSelection.locale}
        onLocaleChange={(l) =>
          void localeSelection.setLocale(l).catch((err) => console.error("Failed to switch language:", err))
        }
        isLocalePending={localeSelection.isPending}
      />
      <div className="mx-auto w-full max-w-md space-y-6">
        <ProgressBar segmented max={PROGRESS_SEGMENTS} value={shown} label={t("progressLabel")} className="h-1.5" />
        <GlassCard className="relative">
          {shown === 0 ? <WelcomeStep onStart={() => goTo(signedIn ? FIRST_QUESTION_STEP : ACCOUNT_STEP)} /> : null}
          {shown === ACCOUNT_STEP ? (
            <AccountStep
              onApple={() => void startAppleLogin({ nextPath: after, failurePath: ACCOUNT_FAILURE_PATH })}
              onGoogle={() => void startGoogleLogin({ nextPath: after, failurePath: ACCOUNT_FAILURE_PATH })}
              onEmail={() => navigate(`/login?next=${encodeURIComponent(after)}`)}
              backPath={ACCOUNT_FAILURE_PATH}
            />
          ) : null}
          {question ? (
            <SurveyStep
              key={question.key}
              question={question.messages}
              answerKey={question.key}
              answers={progress.answers}
              onAnswer={answer}
            />
          ) : null}
          {shown === DEMO_STEP ? (
            <DemoStep
              signedIn={signedIn}
              onNotificationChoice={(enabled) => setProgress((p) => p && { ...p, notificationEnabled: enabled })}
              onComplete={() => void complete()}
              completing={completing}
            />
          ) : null}
        </GlassCard>
        {shown === 0 ? <p className="text-center text-xs text-stone-500">{t("languageHint")}</p> : null}
      </div>
    </main>
  );
}
