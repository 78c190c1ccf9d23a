// The focus page's pieces: top bar, dial, hero, controls, stuck menu, distraction pad and dialogs.
import { useRef, useState, type ReactNode } from "react";
import { Feather, Loader2, LogOut, Pause, Play, Timer, X } from "lucide-react";
import { useTranslations } from "use-intl";
import { dialLabel, dialProgress } from "./rules";
import { Button } from "@/components/ui/Button";
import { DialogLayer, layerTrigger, type LayerId } from "@/components/layer";

const iconButton =
  "group relative flex items-center rounded-full p-2.5 text-stone-500 hover:bg-white/70 hover:text-stone-900 dark:text-stone-400 dark:hover:bg-stone-800 dark:hover:text-stone-50";

export function FocusTopBar({
  onExit,
  onQuickTimer,
  onDistraction,
}: {
  onExit: () => void;
  onQuickTimer: () => void;
  onDistraction: () => void;
}) {
  const t = useTranslations("FocusPage.topBar");
  return (
    <header className="flex items-center justify-between gap-2 pt-2">
      <button
        type="button"
        onClick={onExit}
        {...layerTrigger("focus-exit")}
        className="inline-flex items-center gap-1.5 rounded-full px-3 py-2 text-sm text-stone-600 hover:bg-white/70 dark:text-stone-300 dark:hover:bg-stone-800"
        data-testid="focus-exit"
      >
        <LogOut className="h-4 w-4" aria-hidden /> {t("exit")}
      </button>
      <div className="flex gap-1">
        <button
          type="button"
          onClick={onQuickTimer}
          {...layerTrigger("focus-timer")}
          aria-label={t("quickTimer")}
          title={t("quickTimer")}
          className={iconButton}
        >
          <Timer className="h-5 w-5" aria-hidden />
          <span className="pointer-events-none absolute -bottom-3 left-1/2 -translate-x-1/2 whitespace-nowrap text-[10px] opacity-0 transition-opacity group-hover:opacity-100">
            {t("quickTimerShort")}
          </span>
        </button>
        <button
          type="button"
          onClick={onDistraction}
          {...layerTrigger("focus-distraction")}
          aria-label={t("distractionPad")}
          title={t("distractionPad")}
          className={iconButton}
          data-testid="focus-distraction-open"
        >
          <Feather className="h-5 w-5" aria-hidden />
          <span className="pointer-events-none absolute -bottom-3 left-1/2 -translate-x-1/2 whitespace-nowrap text-[10px] opacity-0 transition-opacity group-hover:opacity-100">
            {t("distractionPadShort")}
          </span>
        </button>
      </div>
    </header>
  );
}

export function TimerDial({
  totalSeconds,
  elapsedSeconds,
  running,
  onToggle,
}: {
  totalSeconds: number;
  elapsedSeconds: number;
  running: boolean;
  onToggle: () => void;
}) {
  const t = useTranslations("FocusPage.timerRing");
  const r = 100;
  const circumference = 2 * Math.PI * r;
  const share = dialProgress(totalSeconds, elapsedSeconds);
  return (
    <div className="relative mx-auto aspect-square w-full max-w-[17rem]" data-testid="focus-dial">
      <svg viewBox="0 0 240 240" className="h-full w-full -rotate-90">
        <circle
          cx="120"
          cy="120"
          r={r}
          fill="none"
          strokeWidth="12"
          className="stroke-stone-200 dark:stroke-stone-800"
        />
        <circle
          cx="120"
          cy="120"
          r={r}
          fill="none"
          strokeWidth="12"
          strokeLinecap="round"
          strokeDasharray={circumference}
          strokeDashoffset={circumference * (1 - share)}
          className="stroke-amber-500 transition-[stroke-dashoffset] duration-700"
        />
      </svg>
      <div className="absolute inset-0 flex flex-col items-center justify-center gap-2">
        <span className="font-mono text-5xl font-semibold tabular-nums tracking-tight" data-testid="focus-dial-time">
          {dialLabel(totalSeconds, elapsedSeconds)}
        </span>
        <span className="text-sm text-stone-500" data-testid="focus-dial-caption">
          {running ? t("running") : t("paused")}
        </span>
        <button
          type="button"
          onClick={onToggle}
          aria-label={running ? t("pause") : t("resume")}
          className="mt-1 inline-flex items-center gap-1.5 rounded-full bg-stone-900 px-4 py-1.5 text-sm font-medium text-white hover:bg-stone-700 dark:bg-stone-100 dark:text-stone-900"
          data-testid="focus-dial-toggle"
        >
          {running ? <Pause className="h-4 w-4" aria-hidden /> : <Play className="h-4 w-4" aria-hidden />}
          {running ? t("pause") : t("resume")}
        </button>
      </div>
    </div>
  );
}

export function FocusHero({ title, minutes, next }: { title: string; minutes: number | null; next: string | null }) {
  const t = useTranslations("FocusPage.hero");
  return (
    <section className="space-y-2 text-center">
      <h2 className="text-2xl font-semibold tracking-tight sm:text-3xl" data-testid="focus-title">
        {title}
      </h2>
      {minutes ? <p className="text-sm text-stone-500">{t("estimatedMinutes", { minutes })}</p> : null}
      {next ? (
        <p className="text-sm text-stone-400" data-testid="focus-next">
          {next}
        </p>
      ) : null}
    </section>
  );
}

export function Overlay({
  children,
  onClose,
  layer,
  label,
  testId,
}: {
  children: ReactNode;
  onClose?: () => void;
  layer: LayerId;
  label: string;
  testId?: string;
}) {
  // Without `onClose` only the dialog's own buttons lead on (neither Escape nor the backdrop).
  return (
    <DialogLayer
      open
      onClose={onClose ?? (() => {})}
      dismissible={onClose !== undefined}
      layer={layer}
      label={label}
      overlayClassName="fixed inset-0 z-40 flex items-end justify-center bg-stone-950/40 p-4 sm:items-center"
      overlayTestId={testId}
      className="w-full max-w-md space-y-4 rounded-3xl bg-white p-6 shadow-2xl outline-none dark:bg-stone-900"
    >
      {children}
    </DialogLayer>
  );
}

export const STUCK_CHOICES = [
  { action: "retry", label: "retry" },
  { action: "custom_timer", label: "customTimer" },
  { action: "break_down", label: "breakDown" },
  { action: "pause_reschedule", label: "pauseReschedule" },
] as const;

export function StuckMenu({
  onChoose,
  onClose,
}: {
  onChoose: (action: (typeof STUCK_CHOICES)[number]["action"]) => void;
  onClose: () => void;
}) {
  const t = useTranslations("FocusPage.stuckMenu");
  return (
    <Overlay onClose={onClose} layer="focus-stuck" label={t("title")} testId="focus-stuck-menu">
      <h2 className="text-lg font-semibold">{t("title")}</h2>
      <p className="text-sm text-stone-500">{t("description")}</p>
      <div className="grid gap-2">
        {STUCK_CHOICES.map((choice) => (
          <button
            key={choice.action}
            type="button"
            onClick={() => onChoose(choice.action)}
            className="rounded-2xl border border-stone-200 px-4 py-3 text-left text-sm font-medium hover:border-amber-300 hover:bg-amber-50 dark:border-stone-700 dark:hover:bg-stone-800"
          >
            {t(choice.label)}
          </button>
        ))}
      </div>
      <button type="button" onClick={onClose} className="w-full rounded-full px-4 py-2 text-sm text-stone-500">
        {t("close")}
      </button>
    </Overlay>
  );
}

export function DistractionPad({ onSave, onClose }: { onSave: (text: string) => void; onClose: () => void }) {
  const t = useTranslations("FocusPage.distractionPad");
  const [text, setText] = useState("");
  const ref = useRef<HTMLTextAreaElement>(null);
  const save = () => {
    const trimmed = text.trim();
    if (!trimmed) return;
    onSave(trimmed);
    onClose();
  };
  return (
    <DialogLayer
      layer="focus-distraction"
      open
      onClose={onClose}
      label={t("title")}
      overlayClassName="fixed inset-0 z-40"
      overlayTestId="focus-distraction-pad"
      className="flex h-full flex-col bg-stone-50 p-6 outline-none dark:bg-stone-950"
      initialFocus={() => ref.current}
    >
      <div className="mx-auto flex w-full max-w-xl flex-1 flex-col gap-4">
        <div className="flex items-center justify-between">
          <h2 className="text-xl font-semibold">{t("title")}</h2>
          <button
            type="button"
            onClick={onClose}
            aria-label={t("close")}
            data-layer-action=""
            className="rounded-full p-2 text-stone-600 hover:bg-stone-100 dark:text-stone-400 dark:hover:bg-stone-800"
          >
            <X className="h-5 w-5" />
          </button>
        </div>
        <textarea
          ref={ref}
          value={text}
          placeholder={t("placeholder")}
          onChange={(e) => setText(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === "Enter" && !e.shiftKey) {
              e.preventDefault();
              save();
            }
          }}
          className="min-h-[12rem] w-full flex-1 resize-none rounded-3xl border border-stone-200 bg-white p-4 text-base outline-none focus:ring-2 focus:ring-amber-200 dark:border-stone-700 dark:bg-stone-900"
          data-testid="focus-distraction-input"
        />
        <Button
          type="button"
          onClick={save}
          shape="pill"
          className="px-4 py-3"
          data-testid="focus-distraction-save"
          data-layer-action=""
        >
          {t("save")}
        </Button>
      </div>
    </DialogLayer>
  );
}

export function PendingLabel({
  pending,
  label,
  pendingLabel,
}: {
  pending: boolean;
  label: string;
  pendingLabel?: string;
}) {
  return pending ? (
    <span className="inline-flex items-center gap-1.5">
      <Loader2 className="h-4 w-4 animate-spin" aria-hidden />
      {pendingLabel ?? label}
    </span>
  ) : (
    <>{label}</>
  );
}
