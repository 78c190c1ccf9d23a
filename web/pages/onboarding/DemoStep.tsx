import { useEffect, useLayoutEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { Bell, Loader2, PartyPopper } from "lucide-react";
import { useTranslations } from "use-intl";
import { onboardingApi } from "@/api/operations/onboarding";
import { PrimaryButton } from "@/components/ui/pieces";
import { localPlan, planFromTask, type DemoPlan } from "./demoPlan";
import { requestNotificationPermission } from "./notificationPermission";
import { createMilestoneSounds, unlockMilestoneSounds } from "./milestoneSounds";
import { Milestone } from "./Milestone";
import { DemoVoiceButton } from "./DemoVoiceButton";
import { applyTranscript } from "@/components/voice/transcript";

export type DemoState = "input" | "notification" | "processing" | "result" | "focus" | "stuck" | "success";

function Centered({ children }: { children: ReactNode }) {
  return <div className="flex flex-col items-center gap-3 text-center">{children}</div>;
}

export function DemoStep({
  signedIn,
  onNotificationChoice,
  onComplete,
  completing,
}: {
  signedIn: boolean;
  onNotificationChoice: (enabled: boolean) => void;
  onComplete: () => void;
  completing: boolean;
}) {
  const t = useTranslations("Onboarding");
  const [state, setState] = useState<DemoState>("input");
  const [text, setText] = useState("");
  const [plan, setPlan] = useState<DemoPlan | undefined>(undefined);
  const [error, setError] = useState<string | undefined>(undefined);
  const sounds = useMemo(() => createMilestoneSounds(), []);
  const frame = useRef<HTMLDivElement>(null);
  const [width, setWidth] = useState(360);

  useLayoutEffect(() => {
    if (state === "success" && frame.current) setWidth(frame.current.offsetWidth || 360);
  }, [state]);

  useEffect(() => () => sounds.drop?.pause(), [sounds]);

  async function decompose() {
    const title = text.trim();
    if (!title) return;
    setError(undefined);
    setPlan(undefined);
    setState("processing");
    try {
      const reply = await onboardingApi.decomposeTask({ title });
      setPlan(planFromTask(reply.task));
    } catch (err) {
      console.error("Failed to decompose onboarding task:", err);
      setError(t(signedIn ? "demo.errors.decomposeFailed" : "demo.errors.loginRequired"));
      setPlan(localPlan(title, (k) => t(k)));
    }
    setState("result");
  }

  async function allowNotifications() {
    let enabled = false;
    try {
      enabled = (await requestNotificationPermission()) === "granted";
    } catch (err) {
      console.error("Failed to request notification permission:", err);
    }
    onNotificationChoice(enabled);
    void decompose();
  }

  function skipNotifications() {
    onNotificationChoice(false);
    void decompose();
  }

  function append(recognised: string) {
    setText((current) => applyTranscript(current, recognised, { separator: " " }));
  }

  return (
    <div ref={frame} className="relative" data-testid="onboarding-demo" data-demo-state={state}>
      {state === "input" ? (
        <div className="space-y-4">
          <div className="space-y-1 text-center">
            <h2 className="text-xl font-semibold">{t("demo.title")}</h2>
            <p className="text-sm text-stone-600 dark:text-stone-300">{t("demo.subtitle")}</p>
          </div>
          <div className="relative">
            <input
              data-testid="demo-input"
              value={text}
              onChange={(e) => setText(e.target.value)}
              placeholder={t("demo.input.placeholder")}
              className="w-full rounded-xl border border-stone-200 bg-white/80 px-4 py-3 pr-24 text-sm outline-none focus:border-amber-500 focus:ring-2 focus:ring-amber-200 dark:border-stone-700 dark:bg-stone-900/80"
            />
            <div className="absolute inset-y-0 right-2 flex items-center">
              <DemoVoiceButton onText={append} />
            </div>
          </div>
          <PrimaryButton disabled={!text.trim()} onClick={() => setState("notification")} data-testid="demo-submit">
            {t("demo.input.submit")}
          </PrimaryButton>
        </div>
      ) : null}

      {state === "notification" ? (
        <Centered>
          <span className="flex h-14 w-14 items-center justify-center rounded-full bg-amber-100 text-amber-600 dark:bg-amber-900/40">
            <Bell className="h-7 w-7" aria-hidden="true" />
          </span>
          <h2 className="text-xl font-semibold">{t("demo.notification.title")}</h2>
          <p className="text-sm text-stone-600 dark:text-stone-300">
            {t("demo.notification.descriptionBefore")}
            <strong className="text-stone-900 dark:text-stone-50">{t("demo.notification.descriptionHighlight")}</strong>
            {t("demo.notification.descriptionAfter")}
          </p>
          <p className="text-xs text-stone-500">{t("demo.notification.footnote")}</p>
          <PrimaryButton onClick={() => void allowNotifications()} data-testid="demo-allow">
            {t("demo.notification.allow")}
          </PrimaryButton>
          <button
            type="button"
            onClick={skipNotifications}
            className="text-sm text-stone-500 hover:underline"
            data-testid="demo-skip"
          >
            {t("demo.notification.skip")}
          </button>
        </Centered>
      ) : null}

      {state === "processing" ? (
        <Centered>
          <Loader2 className="h-8 w-8 animate-spin text-amber-500" aria-hidden="true" />
          <p className="text-sm text-stone-600 dark:text-stone-300">{t("demo.processing")}</p>
        </Centered>
      ) : null}

      {state === "result" && plan ? (
        <div className="space-y-4">
          {error ? (
            <p
              className="rounded-xl bg-amber-50 p-3 text-sm text-amber-800 dark:bg-amber-900/30 dark:text-amber-100"
              data-testid="demo-error"
            >
              {error}
            </p>
          ) : null}
          <div className="rounded-2xl border-2 border-amber-400 bg-amber-50 p-4 dark:bg-amber-900/20">
            <p className="text-xs font-semibold uppercase tracking-wide text-amber-700 dark:text-amber-300">
              {t("demo.result.mvaTitle")}
            </p>
            <p className="mt-1 text-base font-semibold" data-testid="demo-first-step">
              {plan.first}
            </p>
          </div>
          {plan.further.length ? (
            <div className="space-y-2">
              <p className="text-sm font-semibold">{t("demo.result.nextStepsTitle")}</p>
              <p className="text-xs text-stone-500">{t("demo.result.nextStepsDescription")}</p>
              <ol className="space-y-1">
                {plan.further.map((step, i) => (
                  <li key={i} className="flex gap-2 text-sm text-stone-600 dark:text-stone-300">
                    <span className="font-semibold text-stone-400">{i + 2}.</span>
                    <span>{step}</span>
                  </li>
                ))}
              </ol>
            </div>
          ) : null}
          <p className="text-sm text-stone-600 dark:text-stone-300">
            {t("demo.result.tipBefore")}
            <strong className="text-stone-900 dark:text-stone-50">{t("demo.result.tipHighlight")}</strong>
            {t("demo.result.tipAfter")}
          </p>
          <PrimaryButton onClick={() => setState("focus")} data-testid="demo-enter-focus">
            {t("demo.result.enterFocus")}
          </PrimaryButton>
        </div>
      ) : null}

      {state === "focus" && plan ? (
        <Centered>
          <div className="flex h-36 w-36 flex-col items-center justify-center rounded-full border-8 border-amber-300 bg-white shadow-inner dark:bg-stone-900">
            <span className="text-3xl font-bold tabular-nums">02:00</span>
            <span className="text-xs text-stone-500">{t("demo.focus.timerLabel")}</span>
          </div>
          <h2 className="text-xl font-semibold">{t("demo.focus.title")}</h2>
          <p className="text-sm">
            {t("demo.focus.onlyThis")}
            <strong>{plan.first}</strong>
          </p>
          <p className="text-sm text-stone-600 dark:text-stone-300">
            {t("demo.focus.descriptionLine1")}
            <br />
            {t("demo.focus.descriptionLine2")}
          </p>
          <div className="flex w-full gap-3">
            <button
              type="button"
              onClick={() => setState("stuck")}
              className="rounded-xl border border-stone-200 px-4 py-3 text-sm dark:border-stone-700"
              data-testid="demo-stuck"
            >
              {t("demo.focus.stuck")}
            </button>
            <PrimaryButton
              onClick={() => {
                unlockMilestoneSounds(sounds);
                setState("success");
              }}
              data-testid="demo-done"
            >
              {t("demo.focus.done")}
            </PrimaryButton>
          </div>
        </Centered>
      ) : null}

      {state === "stuck" ? (
        <Centered>
          <h2 className="text-xl font-semibold">{t("demo.stuck.title")}</h2>
          <p className="text-sm text-stone-600 dark:text-stone-300">
            {t("demo.stuck.descriptionLine1")}
            <br />
            {t("demo.stuck.descriptionLine2")}
          </p>
          <PrimaryButton onClick={() => setState("focus")} data-testid="demo-stuck-back">
            {t("demo.stuck.back")}
          </PrimaryButton>
        </Centered>
      ) : null}

      {state === "success" ? (
        <>
          <Milestone sounds={sounds} width={width} />
          <Centered>
            <span className="mt-8 flex h-16 w-16 items-center justify-center rounded-full bg-amber-100 text-amber-600 dark:bg-amber-900/40 dark:text-amber-300">
              <PartyPopper className="h-8 w-8" aria-hidden="true" />
            </span>
            <h2 className="text-2xl font-semibold">{t("demo.success.title")}</h2>
            <p className="text-sm text-stone-600 dark:text-stone-300">
              {t("demo.success.descriptionLine1")}
              <br />
              {t("demo.success.descriptionLine2")}
            </p>
            <PrimaryButton onClick={onComplete} disabled={completing} data-testid="demo-complete">
              {t("demo.success.cta")}
            </PrimaryButton>
          </Centered>
        </>
      ) : null}
    </div>
  );
}
