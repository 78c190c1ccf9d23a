// Dictation into a text field: the microphone on and off, each spoken piece with text handed
// over trimmed, and the voice activity indicator while recording.
import type { ReactNode } from "react";
import { useVADSTTController } from "./useVADSTTController";
import { VoiceIndicator } from "./VoiceIndicator";

export interface Dictation {
  recording: boolean;
  start: () => void;
  stop: () => Promise<void> | void;
  toggle: () => void;
  /** The voice activity indicator, while recording. */
  indicator?: ReactNode;
}

export function useDictation(
  handlers: { onTranscript: (text: string) => void; onError: (error: unknown) => void },
  indicator: { testId: string; className?: string },
): Dictation {
  const voice = useVADSTTController({
    onTranscription: (result) => {
      const text = result.text.trim();
      if (text) handlers.onTranscript(text);
    },
    onError: (error) => handlers.onError(error),
  });
  const recording = voice.state.isRecording;
  const start = () => void voice.startRecording();
  const stop = () => voice.stopRecording();
  return {
    recording,
    start,
    stop,
    toggle: () => (recording ? void stop() : start()),
    indicator: recording ? (
      <span
        className={`relative inline-flex h-5 w-5 align-middle ${indicator.className ?? ""}`.trim()}
        data-testid={indicator.testId}
      >
        <VoiceIndicator active={voice.state.isSpeaking} />
      </span>
    ) : undefined,
  };
}
