import { Cloud, Mail } from "lucide-react";
import { useTranslations } from "use-intl";
import { BrandLogo, PrimaryButton, SurveyOption } from "@/components/ui/pieces";
import { AppleMark, GoogleMark } from "@/components/third-party-auth/ProviderMarks";
import { SURVEY_OPTIONS, type SurveyAnswers, type SurveyAnswerKey } from "./steps";

const OPTION_COLOURS = ["bg-emerald-400", "bg-sky-400", "bg-amber-400", "bg-rose-400"];

function TermsLine({ back }: { back?: string }) {
  const t = useTranslations("Onboarding");
  const suffix = back ? `?back=${encodeURIComponent(back)}` : "";
  return (
    <p className="text-center text-xs text-stone-500 dark:text-stone-400">
      {t("account.termsPrefix")}
      <a href={`/terms${suffix}`} className="text-amber-700 hover:underline dark:text-amber-300">
        {t("account.terms")}
      </a>
      {t("account.termsJoiner")}
      <a href={`/privacy${suffix}`} className="text-amber-700 hover:underline dark:text-amber-300">
        {t("account.privacy")}
      </a>
    </p>
  );
}

export function WelcomeStep({ onStart }: { onStart: () => void }) {
  const t = useTranslations("Onboarding");
  return (
    <div className="flex flex-col items-center gap-6 text-center" data-testid="onboarding-welcome">
      <BrandLogo size="lg" />
      <h1 className="text-3xl font-bold leading-tight">
        {t("welcome.titleLine1")}
        <br />
        <span className="text-amber-600 dark:text-amber-400">{t("welcome.titleLine2")}</span>
      </h1>
      <p className="text-sm leading-relaxed text-stone-600 dark:text-stone-300">
        {t("welcome.description")}{" "}
        <strong className="text-stone-900 dark:text-stone-50">{t("welcome.highlight")}</strong>
      </p>
      <PrimaryButton onClick={onStart} data-testid="onboarding-start">
        {t("welcome.cta")}
      </PrimaryButton>
      <TermsLine />
    </div>
  );
}

export function AccountStep({
  onApple,
  onGoogle,
  onEmail,
  backPath,
}: {
  onApple: () => void;
  onGoogle: () => void;
  onEmail: () => void;
  backPath: string;
}) {
  const t = useTranslations("Onboarding");
  const button =
    "flex w-full items-center justify-center gap-3 rounded-xl border px-4 py-3 text-sm font-medium shadow-sm transition-colors";
  return (
    <div className="flex flex-col items-center gap-5 text-center" data-testid="onboarding-account">
      <span className="flex h-14 w-14 items-center justify-center rounded-full bg-sky-100 text-sky-600 dark:bg-sky-900/40 dark:text-sky-300">
        <Cloud className="h-7 w-7" aria-hidden="true" />
      </span>
      <div className="space-y-1">
        <h2 className="text-xl font-semibold">{t("account.title")}</h2>
        <p className="text-sm text-stone-600 dark:text-stone-300">{t("account.description")}</p>
      </div>
      <div className="w-full space-y-3">
        <button
          type="button"
          onClick={onApple}
          data-testid="onboarding-apple"
          className={`${button} border-stone-900 bg-stone-900 text-white hover:bg-stone-800 dark:border-white dark:bg-white dark:text-stone-900`}
        >
          <AppleMark />
          {t("account.appleButton")}
        </button>
        <button
          type="button"
          onClick={onGoogle}
          data-testid="onboarding-google"
          className={`${button} border-stone-200 bg-white text-stone-800 hover:bg-stone-50 dark:border-stone-700 dark:bg-stone-800 dark:text-stone-100`}
        >
          <GoogleMark label={t("account.googleAlt")} />
          {t("account.googleButton")}
        </button>
        <button
          type="button"
          onClick={onEmail}
          data-testid="onboarding-email"
          className={`${button} border-amber-200 bg-amber-50 text-amber-900 hover:bg-amber-100 dark:border-amber-800 dark:bg-amber-900/30 dark:text-amber-100`}
        >
          <Mail className="h-5 w-5" aria-hidden="true" />
          {t("account.emailButton")}
        </button>
      </div>
      <TermsLine back={backPath} />
    </div>
  );
}

export function SurveyStep({
  question,
  answerKey,
  answers,
  onAnswer,
}: {
  question: string;
  answerKey: SurveyAnswerKey;
  answers: SurveyAnswers;
  onAnswer: (value: number) => void;
}) {
  const t = useTranslations("Onboarding");
  return (
    <div className="space-y-5" data-testid="onboarding-survey" data-question={answerKey}>
      <div className="space-y-2">
        <p className="text-xs font-semibold uppercase tracking-wide text-amber-600 dark:text-amber-400">
          {t(`survey.questions.${question}.label`)}
        </p>
        <h2 className="text-xl font-semibold leading-snug">{t(`survey.questions.${question}.question`)}</h2>
      </div>
      <div className="space-y-3">
        {SURVEY_OPTIONS.map((option, i) => (
          <SurveyOption
            key={option.value}
            label={t(`survey.options.${option.label}`)}
            colorClass={OPTION_COLOURS[i]}
            selected={answers[answerKey] === option.value}
            onClick={() => onAnswer(option.value)}
          />
        ))}
      </div>
    </div>
  );
}
