// Speech output: text goes to the speech socket sentence by sentence; the returned clips play in
// order on one audio element with a short gap between them.
import { useCallback, useEffect, useRef, useState } from "react";
import { buildVoiceSocketUrl, TTS_SOCKET_PATH } from "./socketUrl";
import { normalizeSpeechText, splitSentences } from "./speechText";
import { VoiceSocket } from "./voiceSocket";
import { base64ToBytes, pcm16ToWavBlob } from "./wav";

export type TTSStatus = "disconnected" | "connecting" | "connected" | "synthesizing" | "error";

export interface StreamingTTSOptions {
  apiBaseUrl: string;
  autoConnect?: boolean;
  initialMuted?: boolean;
  playbackGapMs?: number;
  onError?: (error: string) => void;
}

const errorText = (err: unknown, fallback: string) => (err instanceof Error && err.message ? err.message : fallback);

export function useStreamingTTSPlayback({
  apiBaseUrl,
  autoConnect = true,
  initialMuted = false,
  playbackGapMs = 300,
  onError,
}: StreamingTTSOptions) {
  const onErrorRef = useRef(onError);
  onErrorRef.current = onError;
  const [muted, setMutedState] = useState(initialMuted);
  const mutedRef = useRef(initialMuted);
  const [isPlaying, setPlaying] = useState(false);
  const [ttsStatus, setStatus] = useState<TTSStatus>("disconnected");
  const buffer = useRef("");
  const queue = useRef<Blob[]>([]);
  const playing = useRef<{ url: string } | null>(null);
  const gapTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const audio = useRef<HTMLAudioElement | null>(null);
  const gapRef = useRef(playbackGapMs);
  gapRef.current = playbackGapMs;

  const element = () => {
    if (!audio.current) {
      audio.current = new Audio();
      audio.current.preload = "auto";
    }
    return audio.current;
  };

  const playNext = useCallback(() => {
    if (playing.current) return;
    const clip = queue.current.shift();
    if (!clip) return;
    const url = URL.createObjectURL(clip);
    playing.current = { url };
    setPlaying(true);
    const el = element();
    const finish = () => {
      if (playing.current?.url !== url) return;
      URL.revokeObjectURL(url);
      playing.current = null;
      setPlaying(false);
    };
    el.onended = () => {
      finish();
      gapTimer.current = setTimeout(() => {
        gapTimer.current = null;
        playNext();
      }, gapRef.current);
    };
    el.src = url;
    el.play().catch((err) => {
      finish();
      onErrorRef.current?.(errorText(err, "Audio playback failed"));
      playNext();
    });
  }, []);

  const enqueue = useCallback(
    (base64: string) => {
      if (mutedRef.current || !base64) return;
      try {
        queue.current.push(pcm16ToWavBlob(base64ToBytes(base64)));
      } catch (err) {
        onErrorRef.current?.(errorText(err, "TTS decode failed"));
        return;
      }
      if (!playing.current) playNext();
    },
    [playNext],
  );

  const socketRef = useRef<VoiceSocket | null>(null);
  if (!socketRef.current) {
    socketRef.current = new VoiceSocket(
      () => buildVoiceSocketUrl(apiBaseUrl, TTS_SOCKET_PATH),
      "Failed to parse TTS WebSocket message",
      {
        onOpen: () => setStatus("connected"),
        onSocketError: () => setStatus("error"),
        onCreateFailed: () => {
          setStatus("error");
          onErrorRef.current?.("Failed to create WebSocket");
        },
        onMessage: (msg) => {
          switch (msg.type) {
            case "audio_chunk":
              setStatus("synthesizing");
              enqueue(typeof msg.audio_data === "string" ? msg.audio_data : "");
              break;
            case "audio_complete":
              setStatus("connected");
              enqueue(typeof msg.audio_data === "string" ? msg.audio_data : "");
              break;
            case "synthesis_complete":
            case "stopped":
              setStatus("connected");
              break;
            case "error": {
              const text = typeof msg.error === "string" && msg.error ? msg.error : "Unknown TTS error";
              setStatus("error");
              onErrorRef.current?.(text);
              break;
            }
            default:
              break;
          }
        },
        onClose: (outcome) => {
          setStatus("disconnected");
          if (outcome?.error) onErrorRef.current?.(outcome.error);
        },
      },
    );
  }

  const synthesize = useCallback((text: string) => {
    const clean = normalizeSpeechText(text);
    if (!clean) return;
    setStatus("synthesizing");
    socketRef.current!.send(JSON.stringify({ type: "text", data: { text: clean, stream: true } }));
  }, []);

  const flushTextBuffer = useCallback(() => {
    const text = normalizeSpeechText(buffer.current);
    buffer.current = "";
    if (text && !mutedRef.current) synthesize(text);
  }, [synthesize]);

  const consumeTextChunk = useCallback(
    (text: string, { isFinal = false }: { isFinal?: boolean } = {}) => {
      if (!text) {
        if (isFinal) flushTextBuffer();
        return;
      }
      if (mutedRef.current) {
        if (isFinal) buffer.current = "";
        return;
      }
      buffer.current += text;
      const { sentences, rest } = splitSentences(buffer.current);
      buffer.current = rest;
      for (const sentence of sentences) synthesize(sentence);
      if (isFinal) flushTextBuffer();
    },
    [flushTextBuffer, synthesize],
  );

  const stopPlayback = useCallback(() => {
    if (gapTimer.current !== null) clearTimeout(gapTimer.current);
    gapTimer.current = null;
    queue.current = [];
    const el = audio.current;
    if (el) {
      el.onended = null;
      el.pause();
      el.currentTime = 0;
      el.removeAttribute("src");
    }
    if (playing.current) URL.revokeObjectURL(playing.current.url);
    playing.current = null;
    setPlaying(false);
  }, []);

  const interrupt = useCallback(() => {
    buffer.current = "";
    stopPlayback();
    socketRef.current!.send(JSON.stringify({ type: "control", data: { command: "stop" } }));
  }, [stopPlayback]);

  const setMuted = useCallback(
    (value: boolean) => {
      mutedRef.current = value;
      setMutedState(value);
      if (value) interrupt();
    },
    [interrupt],
  );

  useEffect(() => {
    if (autoConnect) {
      setStatus("connecting");
      socketRef.current!.connect();
    }
    return () => {
      socketRef.current!.disconnect();
      stopPlayback();
    };
  }, [autoConnect, stopPlayback]);

  return {
    muted,
    setMuted,
    isPlaying,
    isConnected: ttsStatus === "connected" || ttsStatus === "synthesizing",
    ttsStatus,
    consumeTextChunk,
    flushTextBuffer,
    interrupt,
  };
}
