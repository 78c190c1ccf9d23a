import { useStoredLanguage } from "@/components/main-frame/useStoredLanguage";
import { useEffect, useState } from "react";
import { useNavigate, useSearchParams } from "react-router";
import clsx from "clsx";
import { useTranslations } from "use-intl";
import { Radio, RadioGroup } from "@/components/ui/RadioGroup";
import { Tab, TabList, TabPanel, tabIds } from "@/components/ui/Tabs";
import { Camera, Loader2, Mic, Timer, Volume2, VolumeX, Lightbulb } from "lucide-react";
import { CameraOff, MicOff } from "@/components/camera";
import { VoiceIndicator } from "@/components/voice/VoiceIndicator";
import { QuickTimerPanel } from "@/components/quick-timer";
import { JourneyResponsiveModal } from "@/components/ui/JourneyResponsiveModal";
import { DistractionPad } from "@/components/companion/DistractionPad";
import { shownTitle } from "@/components/companion/feed";
import { useFeedText } from "@/components/companion/useFeedText";
import { useCompanion } from "./useCompanion";
import { formatLocalizedDateTime } from "@/locale/format";
import { layerTrigger, type LayerId } from "@/components/layer";

const clock = (ms: number) =>
  formatLocalizedDateTime(ms, "zh-CN", { hour: "2-digit", minute: "2-digit", second: "2-digit", hour12: false })!;

// The one panel the feed and records tabs show.
const COMPANION_PANEL = "companion-stream-panel";

export function CompanionPage() {
  useStoredLanguage();
  const { t, title, content } = useFeedText();
  const [params] = useSearchParams();
  const navigate = useNavigate();
  const tPage = useTranslations("CompanionPage");
  const taskId = params.get("task") || null;
  const c = useCompanion({ taskId, onLeave: () => navigate("/today") });
  const [tab, setTab] = useState<"feed" | "records">("feed");
  const [timerOpen, setTimerOpen] = useState(false);
  const [padOpen, setPadOpen] = useState(false);

  useEffect(() => {
    const video = c.videoRef.current;
    if (video && video.srcObject !== c.camera.stream) video.srcObject = c.camera.stream;
  }, [c.camera.stream, c.cameraOn, c.videoRef]);

  const status: { text: string; tone: "error" | "info" | "notice" } | null = c.syncError
    ? { text: c.syncError, tone: "error" }
    : c.connecting
      ? { text: t("status.connecting"), tone: "info" }
      : c.liveState === "connecting"
        ? { text: t("status.liveConnecting"), tone: "info" }
        : c.liveState === "error"
          ? { text: t("status.liveError"), tone: "error" }
          : c.notice
            ? { text: c.notice, tone: "notice" }
            : null;

  const feedItems = c.partial?.content
    ? [
        {
          id: "partial",
          kind: "assistant" as const,
          title: t("feed.reply"),
          content: c.partial.content,
          createdAt: c.partial.createdAt,
        },
        ...c.feed,
      ]
    : c.feed;
  const count = tab === "feed" ? feedItems.length : c.records.length;

  return (
    <div className="flex min-h-screen flex-col bg-stone-950 text-stone-100" data-testid="companion-page">
      <header className="flex flex-wrap items-center justify-between gap-3 border-b border-white/10 px-4 py-3 sm:px-6">
        <div className="flex items-center gap-3">
          <h1 className="text-lg font-semibold" data-testid="page-title">
            {t("title")}
          </h1>
          <RadioGroup label={tPage("modeLabel")} className="inline-flex rounded-full bg-white/10 p-1">
            {(["interactive", "record_only"] as const).map((m) => (
              <Radio
                key={m}
                checked={c.mode === m}
                onClick={() => c.mode !== m && c.changeModeByUser(m)}
                className={clsx(
                  "rounded-full px-3 py-1 text-sm",
                  c.mode === m ? "bg-amber-500 font-semibold text-stone-950" : "text-stone-300",
                )}
                data-testid={`mode-${m}`}
              >
                {t(`modes.${m}`)}
              </Radio>
            ))}
          </RadioGroup>
        </div>
        <button
          type="button"
          onClick={() => void c.end()}
          disabled={c.ending}
          className="inline-flex items-center gap-2 rounded-xl bg-rose-600 px-4 py-2 text-sm font-semibold text-white hover:bg-rose-700 disabled:opacity-60"
          data-testid="companion-end"
        >
          {c.ending ? <Loader2 className="h-4 w-4 animate-spin" /> : null}
          {t("end")}
        </button>
      </header>
      {status ? (
        <p
          className={clsx(
            "px-4 py-2 text-sm sm:px-6",
            status.tone === "error"
              ? "bg-rose-500/20 text-rose-200"
              : status.tone === "notice"
                ? "bg-amber-500/20 text-amber-100"
                : "bg-white/5 text-stone-300",
          )}
          data-testid="companion-status"
        >
          {status.text}
        </p>
      ) : null}
      <div className="grid flex-1 gap-4 p-4 sm:p-6 lg:grid-cols-[minmax(0,1fr)_24rem]">
        <section className="flex min-h-[18rem] flex-col overflow-hidden rounded-3xl bg-black/60 ring-1 ring-white/10">
          <div className="relative flex flex-1 items-center justify-center">
            {c.camera.stream ? (
              <video
                ref={c.videoRef}
                muted
                playsInline
                autoPlay
                className="h-full max-h-[60vh] w-full object-cover"
                data-testid="companion-video"
              />
            ) : (
              <div className="flex flex-col items-center gap-2 text-stone-400">
                <CameraOff className="h-10 w-10" />
                <span>{t("visionOff")}</span>
              </div>
            )}
            {c.waiting.on ? (
              <div className="absolute bottom-4 left-1/2 flex -translate-x-1/2 items-center gap-2 rounded-full bg-black/70 px-4 py-2 text-sm">
                <Loader2 className="h-4 w-4 animate-spin" />
                {c.waiting.message || t("waitingDefault")}
              </div>
            ) : null}
          </div>
          <div className="flex flex-wrap items-center justify-center gap-2 border-t border-white/10 p-3">
            <ControlButton
              onClick={() => void c.toggleMic()}
              disabled={c.micBusy}
              active={c.voice.state.isRecording}
              testId="companion-mic"
            >
              {c.voice.state.isRecording ? <MicOff className="h-4 w-4" /> : <Mic className="h-4 w-4" />}
              {c.voice.state.isRecording ? t("micStop") : t("micStart")}
              {c.voice.state.isRecording ? (
                <span className="relative inline-flex h-4 w-4">
                  <VoiceIndicator active={c.voice.state.isSpeaking} />
                </span>
              ) : null}
            </ControlButton>
            <ControlButton onClick={() => void c.toggleCamera()} active={c.cameraOn} testId="companion-camera">
              {c.cameraOn ? <CameraOff className="h-4 w-4" /> : <Camera className="h-4 w-4" />}
              {c.cameraOn ? t("visionStop") : t("visionStart")}
            </ControlButton>
            <ControlButton onClick={() => c.tts.setMuted(!c.tts.muted)} active={!c.tts.muted} testId="companion-speech">
              {c.tts.muted ? <VolumeX className="h-4 w-4" /> : <Volume2 className="h-4 w-4" />}
              {c.tts.muted ? t("speechOn") : t("speechOff")}
            </ControlButton>
            <ControlButton onClick={() => setTimerOpen(true)} opens="companion-timer">
              <Timer className="h-4 w-4" />
              {t("quickTimer")}
            </ControlButton>
            <ControlButton
              onClick={() => setPadOpen(true)}
              testId="companion-distraction"
              opens="companion-distraction"
            >
              <Lightbulb className="h-4 w-4" />
              {t("distraction")}
            </ControlButton>
          </div>
        </section>
        <aside className="flex min-h-[18rem] flex-col rounded-3xl bg-white/5 ring-1 ring-white/10">
          <div className="flex items-center justify-between border-b border-white/10 px-4 py-3">
            <TabList label={tPage("streamLabel")} className="flex gap-1">
              {(["feed", "records"] as const).map((k) => (
                <Tab
                  key={k}
                  id={tabIds("companion", k).tab}
                  controls={COMPANION_PANEL}
                  selected={tab === k}
                  onClick={() => setTab(k)}
                  className={clsx(
                    "rounded-full px-3 py-1 text-sm",
                    tab === k ? "bg-white/15 font-semibold" : "text-stone-400",
                  )}
                >
                  {t(`tabs.${k}`)}
                </Tab>
              ))}
            </TabList>
            <span className="text-xs text-stone-400" data-testid="companion-count">
              {count}
            </span>
          </div>
          <TabPanel
            id={COMPANION_PANEL}
            labelledBy={tabIds("companion", tab).tab}
            className="max-h-[70vh] flex-1 space-y-2 overflow-y-auto p-3"
            data-testid={tab === "feed" ? "companion-feed" : "companion-records"}
          >
            {tab === "feed" ? (
              feedItems.length ? (
                feedItems.map((e) => (
                  <article
                    key={e.id}
                    className={clsx(
                      "rounded-2xl px-3 py-2 text-sm",
                      e.kind === "assistant"
                        ? "bg-amber-500/15"
                        : e.kind === "summary"
                          ? "bg-emerald-500/15"
                          : "bg-white/5",
                    )}
                  >
                    <div className="flex justify-between gap-2 text-xs text-stone-400">
                      <span className="font-medium text-stone-200">{title(shownTitle(e.title))}</span>
                      <span>{clock(e.createdAt)}</span>
                    </div>
                    <p className="mt-1 whitespace-pre-wrap break-words text-stone-200">{content(e.content)}</p>
                  </article>
                ))
              ) : (
                <p className="py-8 text-center text-sm text-stone-400">{t("emptyFeed")}</p>
              )
            ) : c.records.length ? (
              c.records.map((r) => (
                <article key={r.id} className="rounded-2xl bg-white/5 px-3 py-2 text-sm">
                  <div className="flex justify-between gap-2 text-xs text-stone-400">
                    <span className="rounded-full bg-white/10 px-2 py-0.5 text-stone-200">
                      {t(`recordTypes.${r.recordType}`)}
                    </span>
                    <span>{clock(r.createdAt)}</span>
                  </div>
                  <p className="mt-1 font-medium text-stone-100">{title(r.title)}</p>
                  <p className="break-words text-stone-300">{r.content}</p>
                </article>
              ))
            ) : (
              <p className="py-8 text-center text-sm text-stone-400">{t("emptyRecords")}</p>
            )}
          </TabPanel>
        </aside>
      </div>
      <JourneyResponsiveModal
        layer="companion-timer"
        open={timerOpen}
        onClose={() => setTimerOpen(false)}
        dialogLabel={t("quickTimer")}
      >
        <div className="p-5 text-stone-900 dark:text-stone-100">
          <QuickTimerPanel onCancel={() => setTimerOpen(false)} onStarted={() => setTimerOpen(false)} />
        </div>
      </JourneyResponsiveModal>
      <DistractionPad open={padOpen} onClose={() => setPadOpen(false)} onSave={c.captureDistraction} />
    </div>
  );
}

function ControlButton({
  children,
  onClick,
  disabled,
  active,
  testId,
  opens,
}: {
  children: React.ReactNode;
  onClick: () => void;
  disabled?: boolean;
  active?: boolean;
  testId?: string;
  /** The overlay it opens. */
  opens?: LayerId;
}) {
  return (
    <button
      type="button"
      onClick={onClick}
      disabled={disabled}
      data-testid={testId}
      {...(opens ? layerTrigger(opens) : {})}
      className={clsx(
        "inline-flex items-center gap-2 rounded-xl px-3 py-2 text-sm disabled:opacity-50",
        active ? "bg-amber-500 text-stone-950" : "bg-white/10 text-stone-200 hover:bg-white/15",
      )}
    >
      {children}
    </button>
  );
}
