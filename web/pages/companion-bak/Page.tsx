import { useStoredLanguage } from "@/components/main-frame/useStoredLanguage";
import { useEffect, useState } from "react";
import { Link, useNavigate, useSearchParams } from "react-router";
import clsx from "clsx";
import { Camera, Lightbulb, Loader2, Mic, Timer, X } from "lucide-react";
import { CameraOff, MicOff } from "@/components/camera";
import { QuickChatPanel } from "@/components/chat/QuickChatPanel";
import { DistractionPad } from "@/components/companion/DistractionPad";
import { RECORD_LABELS } from "@/components/companion/feed";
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
  const dotTitle = c.syncError ? `同步异常：${c.syncError}` : c.liveState === "ready" ? "流式正常" : "流式未连接";

  return (
    <div
      className="min-h-screen bg-stone-50/60 px-4 pb-16 pt-6 sm:px-6 dark:bg-stone-950"
      data-testid="companion-bak-page"
    >
      <header className="mx-auto flex max-w-6xl flex-wrap items-start justify-between gap-3">
        <div>
          <p className="text-xs font-medium text-amber-700">陪伴模式</p>
          <h1 className="text-2xl font-semibold text-stone-900 dark:text-stone-50" data-testid="page-title">
            一起在场，一起推进
          </h1>
          <p className="text-sm text-stone-500">随时随地交流，或让 AI 安静陪伴并整理思绪，支持你完成最重要的任务。</p>
        </div>
        <div className="flex items-center gap-2">
          <button
            type="button"
            onClick={() => void c.end()}
            disabled={c.ending}
            className="rounded-xl bg-rose-600 px-4 py-2 text-sm font-semibold text-white disabled:opacity-60"
          >
            {c.ending ? "正在结束..." : "结束陪伴"}
          </button>
          <Link
            to="/today"
            title="返回 Today"
            aria-label="返回 Today"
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
            {m === "interactive" ? "互动模式" : "记录模式"}
          </button>
        ))}
        <button
          type="button"
          onClick={() => void c.toggleMic()}
          disabled={c.micBusy}
          className="inline-flex items-center gap-2 rounded-xl bg-white px-3 py-2 text-sm ring-1 ring-stone-200 dark:bg-stone-900 dark:ring-stone-700"
        >
          {c.voice.state.isRecording ? <MicOff className="h-4 w-4" /> : <Mic className="h-4 w-4" />}
          {c.voice.state.isRecording ? "停止聆听" : "开启麦克风"}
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
          {c.cameraOn ? "关闭视觉" : "开启视觉"}
        </button>
        <button
          type="button"
          onClick={() => setTimerOpen(true)}
          {...layerTrigger("companion-timer")}
          className="inline-flex items-center gap-2 rounded-xl bg-white px-3 py-2 text-sm ring-1 ring-stone-200 dark:bg-stone-900 dark:ring-stone-700"
        >
          <Timer className="h-4 w-4" />
          快速计时
        </button>
        <button
          type="button"
          onClick={() => setPadOpen(true)}
          {...layerTrigger("companion-distraction")}
          className="inline-flex items-center gap-2 rounded-xl bg-white px-3 py-2 text-sm ring-1 ring-stone-200 dark:bg-stone-900 dark:ring-stone-700"
        >
          <Lightbulb className="h-4 w-4" />
          分心捕捉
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
            <h2 className="text-base font-semibold">AI 视角</h2>
          </div>
          <p className="mt-1 text-xs text-stone-500">
            {[
              c.liveState === "ready" ? "连接正常" : "流式断开",
              `采集 ${c.frameCount} 帧`,
              c.sessionId ? "已同步" : c.connecting ? "连接中" : "未同步",
            ].join(" · ")}
          </p>
          {c.waiting.on ? (
            <p className="mt-2 flex items-center gap-2 text-sm text-stone-600">
              <Loader2 className="h-4 w-4 animate-spin" />
              {c.waiting.message || "等待你说完..."}
            </p>
          ) : null}
          <div className="mt-3 flex aspect-video items-center justify-center overflow-hidden rounded-2xl bg-stone-900 text-stone-400">
            {c.camera.stream ? (
              <video ref={c.videoRef} muted playsInline autoPlay className="h-full w-full object-cover" />
            ) : (
              <span>视觉未开启</span>
            )}
          </div>
          <div className="mt-3 flex items-center justify-between">
            <h3 className="text-sm font-semibold">感知流记录</h3>
            <span className="text-xs text-stone-500">{c.feed.length}</span>
          </div>
          <div className="mt-2 max-h-96 space-y-2 overflow-y-auto">
            {c.feed.length ? (
              c.feed.map((e) => (
                <article key={e.id} className="rounded-2xl bg-stone-50 px-3 py-2 text-sm dark:bg-stone-800">
                  <div className="flex justify-between text-xs text-stone-500">
                    <span className="font-medium text-stone-700 dark:text-stone-200">
                      {e.title.replace("历史", "")}
                    </span>
                    <span>{clock(e.createdAt)}</span>
                  </div>
                  <p className="mt-1 whitespace-pre-wrap break-words">{e.content}</p>
                </article>
              ))
            ) : (
              <p className="py-6 text-center text-sm text-stone-500">暂无活动记录</p>
            )}
          </div>
        </section>
        <div className="space-y-4">
          <section className={panel}>
            <h2 className="text-base font-semibold">进行中的梳理</h2>
            {c.running ? (
              <p className="mt-2 whitespace-pre-wrap text-sm">{c.running}</p>
            ) : (
              <p className="mt-2 flex items-center gap-2 text-sm text-stone-500">
                <Loader2 className="h-4 w-4 animate-spin" />
                正在聆听并整理你的思绪...
              </p>
            )}
            {c.distractions.length ? (
              <div className="mt-3 text-sm">
                <p className="font-medium">捕捉到的分心点</p>
                <ul className="mt-1 list-disc pl-5 text-stone-600">
                  {c.distractions.slice(0, 3).map((d, i) => (
                    <li key={i}>{d}</li>
                  ))}
                </ul>
                {c.distractions.length > 3 ? (
                  <p className="text-xs text-stone-500">以及其他 {c.distractions.length - 3} 条记录</p>
                ) : null}
              </div>
            ) : null}
            {c.finalSummary ? (
              <div className="mt-3">
                <p className="text-sm font-medium">最终总结</p>
                <p className="whitespace-pre-wrap text-sm text-stone-600">{c.finalSummary}</p>
              </div>
            ) : null}
          </section>
          <section className={panel}>
            <h2 className="text-base font-semibold">交流互动</h2>
            {c.mode === "interactive" ? (
              <div className="mt-2 h-[28rem]">
                <QuickChatPanel onAIResponse={(content, _ctx, meta) => c.onAIResponse(content, meta)} />
              </div>
            ) : (
              <div className="mt-2 rounded-2xl bg-stone-50 p-4 text-sm dark:bg-stone-800">
                <p className="font-medium">安静记录中</p>
                <p className="text-stone-500">正在默默关注你的状态。专注做你的事情，随时可以切回互动模式。</p>
              </div>
            )}
          </section>
          <section className={panel}>
            <h2 className="text-base font-semibold">
              关键节点记录 <span className="text-xs text-stone-500">{c.records.length}</span>
            </h2>
            {c.records.length ? (
              <ul className="mt-2 space-y-2">
                {c.records.map((r) => (
                  <li key={r.id} className="rounded-2xl bg-stone-50 px-3 py-2 text-sm dark:bg-stone-800">
                    <div className="flex justify-between text-xs text-stone-500">
                      <span>{RECORD_LABELS[r.recordType]}</span>
                      <span>{clock(r.createdAt)}</span>
                    </div>
                    <p className="font-medium">{r.title}</p>
                    <p className="text-stone-600">{r.content}</p>
                  </li>
                ))}
              </ul>
            ) : (
              <p className="mt-2 text-sm text-stone-500">暂无提取的关键点</p>
            )}
          </section>
          <section className={panel}>
            <h2 className="text-base font-semibold">
              对话追溯 <span className="text-xs text-stone-500">{links.length}</span>
              {c.linksLoading ? <span className="text-xs text-stone-500"> 加载中...</span> : null}
            </h2>
            {links.length ? (
              <ul className="mt-2 space-y-2">
                {links.map((l) => (
                  <li key={l.link_id} className="rounded-2xl bg-stone-50 px-3 py-2 text-sm dark:bg-stone-800">
                    <div className="flex gap-2 text-xs text-stone-500">
                      <span>
                        {l.message?.role === "user" ? "用户" : l.message?.role === "assistant" ? "AI" : "待解析"}
                      </span>
                      <span>
                        {l.relation_type === "context"
                          ? "上下文消息"
                          : (l.relation_type as string) === "summary_source"
                            ? "摘要来源"
                            : "后续回复"}
                      </span>
                      <span className="ml-auto">{l.linked_at ? clock(Date.parse(l.linked_at)) : ""}</span>
                    </div>
                    <p className="mt-1">{linkedMessageText(l as never)}</p>
                  </li>
                ))}
              </ul>
            ) : (
              <p className="mt-2 text-sm text-stone-500">暂无关联的上下文对话</p>
            )}
          </section>
        </div>
      </div>
      <JourneyResponsiveModal
        layer="companion-timer"
        open={timerOpen}
        onClose={() => setTimerOpen(false)}
        dialogLabel="快速计时"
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
