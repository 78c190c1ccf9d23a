import { Mic, Square } from "lucide-react";
import clsx from "clsx";
import { useTranslations } from "use-intl";
import { useVADSTTController } from "@/components/voice/useVADSTTController";
import { VoiceIndicator } from "@/components/voice/VoiceIndicator";

/** The demo's microphone: each recognised text is handed on to be appended to the field. */
export function DemoVoiceButton({ onText }: { onText: (text: string) => void }) {
  const t = useTranslations("Onboarding");
  const voice = useVADSTTController({
    onTranscription: (result) => {
      if (result.text.trim()) onText(result.text.trim());
    },
    onError: (error) => console.error("Voice input error:", error),
  });
  const recording = voice.state.isRecording;
  const label = recording ? t("demo.input.stopRecording") : t("demo.input.startRecording");
  return (
    <div className="flex items-center gap-1">
      {recording ? (
        <span className="inline-flex h-5 w-5" data-testid="demo-voice-indicator">
          <VoiceIndicator active={voice.state.isSpeaking} />
        </span>
      ) : null}
      <button
        type="button"
        title={label}
        aria-label={label}
        aria-pressed={recording}
        onClick={() => (recording ? voice.stopRecording() : void voice.startRecording())}
        data-testid="demo-voice"
        className={clsx(
          "flex h-9 w-9 items-center justify-center rounded-full",
          recording
            ? "bg-rose-600 text-white"
            : "bg-amber-100 text-amber-700 hover:bg-amber-200 dark:bg-amber-900/40 dark:text-amber-200",
        )}
      >
        {recording ? <Square className="h-4 w-4" aria-hidden="true" /> : <Mic className="h-4 w-4" aria-hidden="true" />}
      </button>
    </div>
  );
}
