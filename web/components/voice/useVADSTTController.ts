// Voice input: microphone chunks to the detection socket, spoken segments to the speech socket,
// final results back as transcriptions.
import { useCallback, useEffect, useRef, useState } from "react";
import { useTranslations } from "use-intl";
import { API_BASE_URL } from "@/api/config";
import { buildVoiceSocketUrl, STT_SOCKET_PATH, VAD_SOCKET_PATH } from "./socketUrl";
import { RecorderUnavailableError, startPcmRecorder, type PcmRecorder } from "./recorder";
import { VoiceSocket } from "./voiceSocket";
import { base64ToBytes } from "./wav";

export interface TranscriptionResult {
  text: string;
  confidence?: number;
  processing_time?: number;
  is_final: boolean;
}

export interface SpeechSegment {
  duration: number;
  audioLength: number;
  audioData: string;
}

export interface VADSTTOptions {
  onTranscription?: (result: TranscriptionResult) => void;
  onSpeechStart?: () => void;
  onSpeechContinue?: (chunkSize: number) => void;
  onSpeechEnd?: () => void;
  shouldSendToSTT?: (segment: SpeechSegment) => boolean;
  onError?: (error: string) => void;
}

export interface VADSTTState {
  vadConnected: boolean;
  sttConnected: boolean;
  isReady: boolean;
  isSpeaking: boolean;
  isRecording: boolean;
  lastTranscription: string;
  transcriptions: TranscriptionResult[];
  error: string | undefined;
}

export const STT_READY_TIMEOUT_MS = 3000;
const STT_READY_POLL_MS = 100;

const errorText = (err: unknown, fallback: string) => (err instanceof Error && err.message ? err.message : fallback);

export function useVADSTTController(options: VADSTTOptions = {}, apiBase: string = API_BASE_URL) {
  const tVoice = useTranslations("ChatPanel.voice");
  const tVoiceRef = useRef(tVoice);
  tVoiceRef.current = tVoice;
  const optionsRef = useRef(options);
  optionsRef.current = options;
  const [vadConnected, setVadConnected] = useState(false);
  const [sttConnected, setSttConnected] = useState(false);
  const [sttReady, setSttReady] = useState(false);
  const [isSpeaking, setSpeaking] = useState(false);
  const [isRecording, setRecording] = useState(false);
  const [lastTranscription, setLast] = useState("");
  const [transcriptions, setTranscriptions] = useState<TranscriptionResult[]>([]);
  const [error, setErrorState] = useState<string | undefined>();

  const flags = useRef({ vadReady: false, sttReady: false, recording: false, starting: false });
  const recorder = useRef<PcmRecorder | null>(null);
  const mounted = useRef(true);

  const report = useCallback((text: string) => {
    setErrorState(text);
    optionsRef.current.onError?.(text);
  }, []);

  const sockets = useRef<{ vad: VoiceSocket; stt: VoiceSocket } | null>(null);
  if (!sockets.current) {
    const stt = new VoiceSocket(
      () => buildVoiceSocketUrl(apiBase, STT_SOCKET_PATH),
      "Error parsing STT WebSocket message:",
      {
        onOpen: () => setErrorState(undefined),
        onSocketError: () => setErrorState("WebSocket connection error"),
        onCreateFailed: () => report("Failed to connect"),
        onMessage: (msg) => {
          const type = msg.type;
          if (type === "ready") {
            flags.current.sttReady = true;
            setSttConnected(true);
            setSttReady(true);
          } else if (type === "result") {
            const text = typeof msg.text === "string" ? msg.text : "";
            if (msg.is_final === true && text.trim() !== "") {
              const result: TranscriptionResult = {
                text,
                confidence: typeof msg.confidence === "number" ? msg.confidence : undefined,
                processing_time: typeof msg.processing_time === "number" ? msg.processing_time : undefined,
                is_final: true,
              };
              setLast(text);
              setTranscriptions((list) => [...list, result]);
              optionsRef.current.onTranscription?.(result);
            }
          } else if (type === "error" || msg.error !== undefined) {
            optionsRef.current.onError?.(typeof msg.error === "string" && msg.error ? msg.error : "STT error");
          }
        },
        onClose: (outcome) => {
          flags.current.sttReady = false;
          setSttConnected(false);
          setSttReady(false);
          if (outcome?.error) report(outcome.error);
        },
      },
    );
    const vad = new VoiceSocket(
      () => buildVoiceSocketUrl(apiBase, VAD_SOCKET_PATH),
      "Error parsing VAD WebSocket message:",
      {
        onOpen: () => setErrorState(undefined),
        onSocketError: () => setErrorState("WebSocket connection error"),
        onCreateFailed: () => report("Failed to connect"),
        onMessage: (msg) => {
          const event = msg.event;
          if (event === "ready") {
            flags.current.vadReady = true;
            setVadConnected(true);
          } else if (event === "speech_start") {
            setSpeaking(true);
            setErrorState(undefined);
            optionsRef.current.onSpeechStart?.();
          } else if (event === "speech_continue") {
            if (typeof msg.chunk_size === "number") optionsRef.current.onSpeechContinue?.(msg.chunk_size);
          } else if (event === "speech_end") {
            if (typeof msg.duration !== "number" || typeof msg.audio_length !== "number") {
              setSpeaking(false);
              return;
            }
            setSpeaking(false);
            optionsRef.current.onSpeechEnd?.();
            const audioData = typeof msg.audio_data === "string" ? msg.audio_data : "";
            if (!audioData) return;
            const segment = { duration: msg.duration, audioLength: msg.audio_length, audioData };
            const allowed = optionsRef.current.shouldSendToSTT ? optionsRef.current.shouldSendToSTT(segment) : true;
            if (!allowed || !stt.open || !flags.current.sttReady) return;
            try {
              stt.send(base64ToBytes(audioData));
            } catch (err) {
              console.error("Failed to process VAD audio data:", err);
              setErrorState("Failed to process audio");
            }
          } else if (event === "reset") {
            setSpeaking(false);
          } else if (msg.error !== undefined) {
            report(typeof msg.error === "string" ? msg.error : String(msg.error));
          }
        },
        onClose: (outcome) => {
          flags.current.vadReady = false;
          setVadConnected(false);
          setSpeaking(false);
          if (outcome?.error) report(outcome.error);
        },
      },
    );
    sockets.current = { vad, stt };
  }

  const connect = useCallback(() => {
    setErrorState(undefined);
    sockets.current!.vad.connect();
    sockets.current!.stt.connect();
  }, []);

  const stopRecorder = useCallback(() => {
    recorder.current?.stop();
    recorder.current = null;
    flags.current.recording = false;
    if (mounted.current) setRecording(false);
  }, []);

  const disconnect = useCallback(() => {
    sockets.current!.vad.disconnect();
    sockets.current!.stt.disconnect();
  }, []);

  const startRecording = useCallback(async () => {
    if (flags.current.recording || flags.current.starting) return;
    flags.current.starting = true;
    try {
      connect();
      const deadline = Date.now() + STT_READY_TIMEOUT_MS;
      while (!flags.current.sttReady && Date.now() < deadline) {
        await new Promise((r) => setTimeout(r, STT_READY_POLL_MS));
      }
      if (!mounted.current) return;
      if (!flags.current.sttReady) {
        report("STT not ready");
        return;
      }
      try {
        recorder.current = await startPcmRecorder((chunk) => {
          if (flags.current.vadReady) sockets.current!.vad.send(chunk);
        });
        if (!mounted.current) {
          stopRecorder();
          return;
        }
        flags.current.recording = true;
        setRecording(true);
      } catch (err) {
        const text =
          err instanceof RecorderUnavailableError
            ? tVoiceRef.current(err.problem)
            : errorText(err, "Failed to start recording");
        console.error("Error starting audio recording:", err);
        report(text);
      }
    } finally {
      flags.current.starting = false;
    }
  }, [connect, report, stopRecorder]);

  const stopRecording = useCallback(() => {
    stopRecorder();
    setSpeaking(false);
  }, [stopRecorder]);

  const clearTranscriptions = useCallback(() => {
    setTranscriptions([]);
    setLast("");
  }, []);

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
      recorder.current?.stop();
      recorder.current = null;
      sockets.current?.vad.disconnect();
      sockets.current?.stt.disconnect();
    };
  }, []);

  const state: VADSTTState = {
    vadConnected,
    sttConnected,
    isReady: vadConnected && sttConnected && sttReady,
    isSpeaking,
    isRecording,
    lastTranscription,
    transcriptions,
    error,
  };
  return { state, startRecording, stopRecording, clearTranscriptions, connect, disconnect };
}
