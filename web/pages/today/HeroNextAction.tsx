// The card that proposes the next thing to do: a loading skeleton, the starter (type what is on
// your mind), the default (the current minimal next step) or the empty hero.
import { useState, type KeyboardEvent, type ReactNode } from "react";
import { AlarmClockOff, Loader2, Mic, MicOff, Play, Send, Sparkles, Split } from "lucide-react";
import { useTranslations } from "use-intl";
import type { TimelineTaskItem } from "@/components/timeline";
import { displayedStep, heroDescription } from "./heroText";
import { useDictation } from "@/components/voice/useDictation";
import { Button } from "@/components/ui/Button";

const card =
  "rounded-3xl border border-amber-100 bg-gradient-to-br from-amber-50 via-white to-orange-50 p-4 shadow-sm sm:p-6 dark:border-stone-800 dark:from-stone-900 dark:via-stone-900 dark:to-stone-900";
const iconButton =
  "inline-flex h-10 w-10 items-center justify-center rounded-full border border-stone-200 bg-white text-stone-600 hover:border-amber-300 hover:text-amber-700 disabled:opacity-50 dark:border-stone-700 dark:bg-stone-800 dark:text-stone-200";

export function HeroSkeleton() {
  return (
    <div className={card} data-testid="hero-skeleton" aria-busy="true">
      <div className="animate-pulse space-y-4">
        <div className="h-6 w-48 rounded-full bg-amber-100 dark:bg-stone-800" />
        <div className="h-7 w-3/4 rounded bg-stone-200 dark:bg-stone-700" />
        <div className="h-4 w-1/2 rounded bg-stone-200 dark:bg-stone-700" />
        <div className="h-10 w-40 rounded-full bg-amber-200 dark:bg-stone-700" />
      </div>
    </div>
  );
}

export function DefaultHero({
  header,
  mva,
  onStart,
  onAskAi,
  onBreakDown,
  onSnooze,
}: {
  header: ReactNode;
  mva: TimelineTaskItem;
  onStart: () => void;
  onAskAi: () => void;
  onBreakDown: () => void;
  onSnooze: () => Promise<void>;
}) {
  const t = useTranslations("HeroNextAction");
  const tp = useTranslations("TodayPage");
  const [snoozing, setSnoozing] = useState(false);
  const description = heroDescription(mva, (key, values) => tp(key, values)) ?? tp("hero.default.description");
  return (
    <section className={card} data-testid="hero-default">
      {header}
      <h2
        className="mt-4 break-words text-xl font-semibold text-stone-900 sm:text-2xl dark:text-stone-50"
        data-testid="hero-title"
      >
        {displayedStep(mva)}
      </h2>
      <p className="mt-2 text-sm text-stone-600 dark:text-stone-300">{description}</p>
      <div className="mt-5 flex flex-wrap items-center gap-2">
        <Button
          type="button"
          onClick={onStart}
          shape="pill"
          className="inline-flex items-center gap-2 px-5 py-2.5 text-sm shadow"
        >
          <Play className="h-4 w-4" />
          {t("defaults.primaryLabel")}
        </Button>
        <button
          type="button"
          onClick={onAskAi}
          className="inline-flex items-center gap-2 rounded-full border border-amber-300 bg-white px-5 py-2.5 text-sm font-semibold text-amber-800 hover:bg-amber-50 dark:border-amber-700 dark:bg-stone-800 dark:text-amber-200"
        >
          <Sparkles className="h-4 w-4" />
          {t("defaults.secondaryLabel")}
        </button>
        <div className="ml-auto flex gap-2">
          <button
            type="button"
            className={iconButton}
            title={t("tooltips.degrade")}
            aria-label={t("tooltips.degrade")}
            onClick={onBreakDown}
          >
            <Split className="h-4 w-4" />
          </button>
          <button
            type="button"
            className={iconButton}
            title={t("tooltips.snooze30Minutes")}
            aria-label={t("tooltips.snooze30Minutes")}
            disabled={snoozing}
            onClick={async () => {
              if (snoozing) return;
              setSnoozing(true);
              try {
                await onSnooze();
              } finally {
                setSnoozing(false);
              }
            }}
          >
            {snoozing ? <Loader2 className="h-4 w-4 animate-spin" /> : <AlarmClockOff className="h-4 w-4" />}
          </button>
        </div>
      </div>
    </section>
  );
}

export function StarterHero({
  header,
  onSubmit,
}: {
  header: ReactNode;
  /** Sends the text to the assistant; a thrown error is shown under the field. */
  onSubmit: (text: string) => Promise<void> | void;
}) {
  const t = useTranslations("HeroNextAction");
  const tp = useTranslations("TodayPage");
  const [text, setText] = useState("");
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);

  const voice = useDictation(
    {
      onTranscript: (spoken) => {
        if (!spoken) return;
        // Each dictated piece goes on its own line.
        setText((current) => (current === "" ? spoken : current + "\n" + spoken));
        setError(null);
      },
      onError: (err) => {
        console.error("Starter voice input error:", err);
        setError(t("errors.voiceInputFailed"));
      },
    },
    { testId: "starter-voice-indicator", className: "mt-2" },
  );

  const submit = async () => {
    if (busy) return;
    if (text.trim() === "") {
      setError(t("errors.starterRequired"));
      return;
    }
    setBusy(true);
    try {
      await onSubmit(text);
      setText("");
      setError(null);
    } catch (err) {
      setError(err instanceof Error && err.message ? err.message : t("errors.submitFailed"));
    } finally {
      setBusy(false);
    }
  };

  const onKeyDown = (e: KeyboardEvent<HTMLTextAreaElement>) => {
    if (e.key === "Enter" && !e.shiftKey && !e.nativeEvent.isComposing) {
      e.preventDefault();
      void submit();
    }
  };

  return (
    <section className={card} data-testid="hero-starter">
      {header}
      <h2 className="mt-4 text-xl font-semibold text-stone-900 sm:text-2xl dark:text-stone-50">
        {tp("hero.starter.title")}
      </h2>
      <div className="mt-4 flex items-end gap-2 rounded-2xl border border-stone-200 bg-white p-2 focus-within:border-amber-400 focus-within:ring-2 focus-within:ring-amber-100 dark:border-stone-700 dark:bg-stone-800">
        <textarea
          rows={1}
          value={text}
          data-testid="starter-input"
          placeholder={t("defaults.starterPlaceholder")}
          aria-invalid={error ? true : undefined}
          onChange={(e) => {
            setText(e.target.value);
            if (error) setError(null);
          }}
          onKeyDown={onKeyDown}
          className="max-h-40 min-h-[3.5rem] min-w-0 flex-1 resize-none bg-transparent px-2 py-2 text-sm outline-none placeholder:text-stone-500 sm:min-h-[2.5rem]"
        />
        {voice ? (
          <button
            type="button"
            className={iconButton}
            title={voice.recording ? t("tooltips.stopVoiceInput") : t("tooltips.startVoiceInput")}
            aria-label={voice.recording ? t("tooltips.stopVoiceInput") : t("tooltips.startVoiceInput")}
            aria-pressed={voice.recording}
            onClick={voice.toggle}
          >
            {voice.recording ? <MicOff className="h-4 w-4" /> : <Mic className="h-4 w-4" />}
          </button>
        ) : null}
        <Button
          type="button"
          onClick={() => void submit()}
          disabled={busy || text.trim() === ""}
          data-testid="starter-submit"
          aria-label={tp("hero.starter.submit")}
          shape="pill"
          className="inline-flex h-10 shrink-0 items-center gap-2 px-4 text-sm"
        >
          {busy ? <Loader2 className="h-4 w-4 animate-spin" /> : <Send className="h-4 w-4" />}
          <span className="hidden sm:inline">{tp("hero.starter.submit")}</span>
        </Button>
      </div>
      {voice?.indicator ?? null}
      {error ? (
        <p role="alert" className="mt-2 text-sm text-rose-600">
          {error}
        </p>
      ) : null}
    </section>
  );
}

export function EmptyHero({ header, onOpenInbox }: { header: ReactNode; onOpenInbox: () => void }) {
  const t = useTranslations("HeroNextAction");
  return (
    <section className={card} data-testid="hero-empty">
      {header}
      <div className="mt-4 flex flex-col items-start gap-2">
        <span className="text-3xl" aria-hidden>
          🎉
        </span>
        <h2 className="text-xl font-semibold text-stone-900 dark:text-stone-50">{t("empty.title")}</h2>
        <p className="text-sm text-stone-600 dark:text-stone-300">{t("empty.description")}</p>
        <Button type="button" onClick={onOpenInbox} shape="pill" className="mt-2 px-5 py-2.5 text-sm shadow">
          {t("empty.cta")}
        </Button>
      </div>
    </section>
  );
}
