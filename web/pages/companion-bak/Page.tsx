import { useStoredLanguage } from "@/components/main-frame/useStoredLanguage";
import { useEffect, useState } from "react";
import { Link, useNavigate, useSearchParams } from "react-router";
import clsx from "clsx";
import { useTranslations } from "use-intl";
import { Camera, Lightbulb, Loader2, Mic, Timer, X } from "lucide-react";
import { CameraOff, MicOff } from "@/components/camera";
import { QuickChatPanel } from "@/components/chat/QuickChatPanel";
import { DistractionPad } from "@/components/companion/DistractionPad";
import { shownTitle } from "@/components/companion/feed";
import { useFeedText } from "@/components/companion/useFeedText";
import { QuickTimerPanel, QuickTimerProvider, QuickTimerToast } from "@/components/quick-timer";
import { JourneyResponsiveModal } from "@/components/ui/JourneyResponsiveModal";
import { VoiceIndicator } from "@/components/voice/VoiceIndicator";
import { linkedMessageText } from "./variantRules";
import { useVariantCompanion } from "./useVariantCompanion";
import { formatLocalizedDateTime } from "@/locale/format";
import { layerTrigger } from "@/components/layer";

const clock = (ms: number) =>
  formatLocalizedDateTime(ms, "zh-CN", { hour: "2-digit", minute: "2-digit", second: "2-digit", hour12: false })!;
const panel = "rounded-3xl border border-amber-100 bg-white p-4 shadow-sm dark:border-stone-800 dark:bg-stone-900";

function VariantPage() {
  useStoredLanguage();
  const { t, title, content } = useFeedText();
  const tv = useTranslations("CompanionPage.variant");
  const [params] = useSearchParams();
  const navigate = useNavigate();
  const taskId = params.get("task") || null;
  const c = useVariantCompanion({ taskId, onLeave: () => navigate("/today") });
  const [timerOpen, setTimerOpen] = useState(false);
  const [padOpen, setPadOpen] = useState(false);

  useEffect(() => {
    const video = c.videoRef.current;
    if (video && video.srcObject !== c.camera.stream) video.srcObject = c.camera.stream;
  }, [c.camera.stream, c.videoRef]);

  const links = [...c.links].sort((a, b) => Date.parse(b.linked_at ?? "") - Date.parse(a.linked_at ?? ""));
  const dotTitle = c.syncError
    ? tv("syncError", { message: c.syncError })
    : c.liveState === "ready"
      ? tv("streamReady")
      : tv("streamNotConnected");

  return (
    <div
      className="min-h-screen bg-stone-50/60 px-4 pb-16 pt-6 sm:px-6 dark:bg-stone-950"
      data-testid="companion-bak-page"
    >
      <header className="mx-auto flex max-w-6xl flex-wrap items-start justify-between gap-3">
        <div>
          <p className="text-xs font-medium text-amber-700">{t("title")}</p>
          <h1 className="text-2xl font-semibold text-stone-900 dark:text-stone-50" data-testid="page-title">
            {tv("heading")}
          </h1>
          <p className="text-sm text-stone-500">{tv("intro")}</p>
        </div>
        <div className="flex items-center gap-2">
          <button
            type="button"
            onClick={() => void c.end()}
            disabled={c.ending}
            className="rounded-xl bg-rose-600 px-4 py-2 text-sm font-semibold text-white disabled:opacity-60"
          >
            {c.ending ? tv("ending") : t("end")}
          </button>
          <Link
            to="/today"
            title={tv("backToToday")}
            aria-label={tv("backToToday")}
            className="rounded-xl p-2 text-stone-500 hover:bg-stone-100"
          >
            <X className="h-5 w-5" />
          </Link>
        </div>
      </header>
      <div className="mx-auto mt-4 flex max-w-6xl flex-wrap gap-2">
        {(["interactive", "record_only"] as const).map((m) => (
          <button
            key={m}
            type="button"
            onClick={() => c.changeModeByUser(m)}
            className={clsx(
              "rounded-xl px-3 py-2 text-sm",
              c.mode === m
                ? "bg-amber-500 text-stone-950"
                : "bg-white ring-1 ring-stone-200 dark:bg-stone-900 dark:ring-stone-700",
            )}
          >
            {t(`modes.${m}`)}
          </button>
        ))}
        <button
          type="button"
          onClick={() => void c.toggleMic()}
          disabled={c.micBusy}
          className="inline-flex items-center gap-2 rounded-xl bg-white px-3 py-2 text-sm ring-1 ring-stone-200 dark:bg-stone-900 dark:ring-stone-700"
        >
          {c.voice.state.isRecording ? <MicOff className="h-4 w-4" /> : <Mic className="h-4 w-4" />}
          {c.voice.state.isRecording ? tv("stopListening") : t("micStart")}
          {c.voice.state.isRecording ? (
            <span className="relative inline-flex h-4 w-4">
              <VoiceIndicator active={c.voice.state.isSpeaking} />
            </span>
          ) : null}
        </button>
        <button
          type="button"
          onClick={() => void c.toggleCamera()}
          className="inline-flex items-center gap-2 rounded-xl bg-white px-3 py-2 text-sm ring-1 ring-stone-200 dark:bg-stone-900 dark:ring-stone-700"
        >
          {c.cameraOn ? <CameraOff className="h-4 w-4" /> : <Camera className="h-4 w-4" />}
          {c.cameraOn ? t("visionStop") : t("visionStart")}
        </button>
        <button
          type="button"
          onClick={() => setTimerOpen(true)}
          {...layerTrigger("companion-timer")}
          className="inline-flex items-center gap-2 rounded-xl bg-white px-3 py-2 text-sm ring-1 ring-stone-200 dark:bg-stone-900 dark:ring-stone-700"
        >
          <Timer className="h-4 w-4" />
          {t("quickTimer")}
        </button>
        <button
          type="button"
          onClick={() => setPadOpen(true)}
          {...layerTrigger("companion-distraction")}
          className="inline-flex items-center gap-2 rounded-xl bg-white px-3 py-2 text-sm ring-1 ring-stone-200 dark:bg-stone-900 dark:ring-stone-700"
        >
          <Lightbulb className="h-4 w-4" />
          {t("distraction")}
        </button>
      </div>
      <div className="mx-auto mt-4 grid max-w-6xl gap-4 lg:grid-cols-2">
        <section className={panel}>
          <div className="flex items-center gap-2">
            <span
              title={dotTitle}
              className={clsx(
                "h-2.5 w-2.5 rounded-full",
                c.syncError ? "bg-rose-500" : c.liveState === "ready" ? "bg-emerald-500" : "bg-stone-300",
              )}
            />
            <h2 className="text-base font-semibold">{tv("aiView")}</h2>
          </div>
          <p className="mt-1 text-xs text-stone-500">
            {[
              c.liveState === "ready" ? tv("connectionOk") : tv("streamDisconnected"),
              tv("frames", { count: c.frameCount }),
              c.sessionId ? tv("synced") : c.connecting ? tv("connecting") : tv("notSynced"),
            ].join(" · ")}
          </p>
          {c.waiting.on ? (
            <p className="mt-2 flex items-center gap-2 text-sm text-stone-600">
              <Loader2 className="h-4 w-4 animate-spin" />
              {c.waiting.message || t("waitingDefault")}
            </p>
          ) : null}
          <div className="mt-3 flex aspect-video items-center justify-center overflow-hidden rounded-2xl bg-stone-900 text-stone-400">
            {c.camera.stream ? (
              <video ref={c.videoRef} muted playsInline autoPlay className="h-full w-full object-cover" />
            ) : (
              <span>{t("visionOff")}</span>
            )}
          </div>
          <div className="mt-3 flex items-center justify-between">
            <h3 className="text-sm font-semibold">{tv("feedTitle")}</h3>
            <span className="text-xs text-stone-500">{c.feed.length}</span>
          </div>
          <div className="mt-2 max-h-96 space-y-2 overflow-y-auto">
            {c.feed.length ? (
              c.feed.map((e) => (
                <article key={e.id} className="rounded-2xl bg-stone-50 px-3 py-2 text-sm dark:bg-stone-800">
                  <div className="flex justify-between text-xs text-stone-500">
                    <span className="font-medium text-stone-700 dark:text-stone-200">{title(shownTitle(e.title))}</span>
                    <span>{clock(e.createdAt)}</span>
                  </div>
                  <p className="mt-1 whitespace-pre-wrap break-words">{content(e.content)}</p>
                </article>
              ))
            ) : (
              <p className="py-6 text-center text-sm text-stone-500">{t("emptyFeed")}</p>
            )}
          </div>
        </section>
        <div className="space-y-4">
          <section className={panel}>
            <h2 className="text-base font-semibold">{tv("inProgress")}</h2>
            {c.running ? (
              <p className="mt-2 whitespace-pre-wrap text-sm">{c.running}</p>
            ) : (
              <p className="mt-2 flex items-center gap-2 text-sm text-stone-500">
                <Loader2 className="h-4 w-4 animate-spin" />
                {tv("listening")}
              </p>
            )}
            {c.distractions.length ? (
              <div className="mt-3 text-sm">
                <p className="font-medium">{tv("distractionsCaught")}</p>
                <ul className="mt-1 list-disc pl-5 text-stone-600">
                  {c.distractions.slice(0, 3).map((d, i) => (
                    <li key={i}>{d}</li>
                  ))}
                </ul>
                {c.distractions.length > 3 ? (
                  <p className="text-xs text-stone-500">{tv("moreRecords", { count: c.distractions.length - 3 })}</p>
                ) : null}
              </div>
            ) : null}
            {c.finalSummary ? (
              <div className="mt-3">
                <p className="text-sm font-medium">{tv("finalSummary")}</p>
                <p className="whitespace-pre-wrap text-sm text-stone-600">{c.finalSummary}</p>
              </div>
            ) : null}
          </section>
          <section className={panel}>
            <h2 className="text-base font-semibold">{tv("conversation")}</h2>
            {c.mode === "interactive" ? (
              <div className="mt-2 h-[28rem]">
                <QuickChatPanel onAIResponse={(content, _ctx, meta) => c.onAIResponse(content, meta)} />
              </div>
            ) : (
              <div className="mt-2 rounded-2xl bg-stone-50 p-4 text-sm dark:bg-stone-800">
                <p className="font-medium">{tv("quietTitle")}</p>
                <p className="text-stone-500">{tv("quietBody")}</p>
              </div>
            )}
          </section>
          <section className={panel}>
            <h2 className="text-base font-semibold">
              {tv("keyMoments")} <span className="text-xs text-stone-500">{c.records.length}</span>
            </h2>
            {c.records.length ? (
              <ul className="mt-2 space-y-2">
                {c.records.map((r) => (
                  <li key={r.id} className="rounded-2xl bg-stone-50 px-3 py-2 text-sm dark:bg-stone-800">
                    <div className="flex justify-between text-xs text-stone-500">
                      <span>{t(`recordTypes.${r.recordType}`)}</span>
                      <span>{clock(r.createdAt)}</span>
                    </div>
                    <p className="font-medium">{title(r.title)}</p>
                    <p className="text-stone-600">{r.content}</p>
                  </li>
                ))}
              </ul>
            ) : (
              <p className="mt-2 text-sm text-stone-500">{t("emptyRecords")}</p>
            )}
          </section>
          <section className={panel}>
            <h2 className="text-base font-semibold">
              {tv("conversationTrail")} <span className="text-xs text-stone-500">{links.length}</span>
              {c.linksLoading ? <span className="text-xs text-stone-500"> {tv("loading")}</span> : null}
            </h2>
            {links.length ? (
              <ul className="mt-2 space-y-2">
                {links.map((l) => (
                  <li key={l.link_id} className="rounded-2xl bg-stone-50 px-3 py-2 text-sm dark:bg-stone-800">
                    <div className="flex gap-2 text-xs text-stone-500">
                      <span>
                        {l.message?.role === "user"
                          ? tv("roleUser")
                          : l.message?.role === "assistant"
                            ? "AI"
                            : tv("roleUnknown")}
                      </span>
                      <span>
                        {l.relation_type === "context"
                          ? tv("relationContext")
                          : (l.relation_type as string) === "summary_source"
                            ? tv("relationSummarySource")
                            : tv("relationFollowUp")}
                      </span>
                      <span className="ml-auto">{l.linked_at ? clock(Date.parse(l.linked_at)) : ""}</span>
                    </div>
                    <p className="mt-1">
                      {linkedMessageText(l as never, {
                        unresolved: (id) => tv("messageUnresolved", { id }),
                        empty: tv("messageEmpty"),
                      })}
                    </p>
                  </li>
                ))}
              </ul>
            ) : (
              <p className="mt-2 text-sm text-stone-500">{tv("noLinks")}</p>
            )}
          </section>
        </div>
      </div>
      <JourneyResponsiveModal
        layer="companion-timer"
        open={timerOpen}
        onClose={() => setTimerOpen(false)}
        dialogLabel={t("quickTimer")}
      >
        <div className="p-5">
          <QuickTimerPanel onCancel={() => setTimerOpen(false)} onStarted={() => setTimerOpen(false)} />
        </div>
      </JourneyResponsiveModal>
      <DistractionPad open={padOpen} onClose={() => setPadOpen(false)} onSave={c.captureDistraction} />
    </div>
  );
}

export default function Page() {
  return (
    <QuickTimerProvider>
      <VariantPage />
      <QuickTimerToast />
    </QuickTimerProvider>
  );
}
