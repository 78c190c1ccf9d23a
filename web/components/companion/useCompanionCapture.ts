// What the companion pages take in during a session: camera frames, the microphone with its
// transcriptions, and captured distractions. Each is shown in the feed, stored as a session event
// and, where the service needs it, sent over the live channel. The pages own the figures (frame
// count, distractions) and hand in the little that differs between them.
import { useCallback, useEffect, useRef, useState, type Dispatch, type SetStateAction } from "react";
import { useTranslations } from "use-intl";
import { useCameraStream, captureFrameFromVideo } from "@/components/camera";
import { useVADSTTController, type VADSTTOptions } from "@/components/voice/useVADSTTController";
import type { PendingEvent } from "./eventQueue";
import type { FeedKind } from "./feed";
import { STORED_CONTENT } from "./storedContents";
import type { CompanionMode } from "./useCompanionSession";

const FRAME_INTERVAL_MS = 8000;

type CapturedFrame = NonNullable<ReturnType<typeof captureFrameFromVideo>>;

export interface CompanionCaptureOptions {
  mode: CompanionMode;
  addFeed: (kind: FeedKind, title: string, content: string) => void;
  storeEvent: (event: PendingEvent) => void;
  send: (message: Record<string, unknown>) => void;
  setFrameCount: Dispatch<SetStateAction<number>>;
  setDistractions: Dispatch<SetStateAction<string[]>>;
  /** Tells the service over the live channel when the camera goes on or off. */
  sendCameraState: boolean;
  /** The page's own note of a sampled frame, before it is stored. */
  onFrame?: (frame: CapturedFrame) => void;
  /** The feed text of "microphone on". */
  micOnText: string;
  /** The page's own voice handling: runs before the shared speech start, or adds callbacks. */
  voice?: Pick<VADSTTOptions, "onSpeechStart" | "onSpeechContinue" | "shouldSendToSTT">;
}

export function useCompanionCapture(options: CompanionCaptureOptions) {
  const t = useTranslations("CompanionPage");
  const tRef = useRef(t);
  tRef.current = t;
  const { addFeed, storeEvent, send, setFrameCount, setDistractions, sendCameraState } = options;
  const [cameraOn, setCameraOn] = useState(false);
  const [micBusy, setMicBusy] = useState(false);
  const videoRef = useRef<HTMLVideoElement | null>(null);
  const micOnPending = useRef(false);
  // Latest options for callbacks installed earlier.
  const latest = useRef(options);
  latest.current = options;

  const camera = useCameraStream({ video: { facingMode: "user", width: { ideal: 960 }, height: { ideal: 540 } } });

  // Frames while the camera is on.
  useEffect(() => {
    if (!cameraOn || !camera.stream) return;
    const timer = setInterval(() => {
      const video = videoRef.current;
      if (!video) return;
      const note = latest.current.mode === "record_only" ? "record_only_sample" : "interactive_sample";
      const frame = captureFrameFromVideo(video, { maxWidth: 640, quality: 0.7, note });
      if (!frame) return;
      setFrameCount((n) => n + 1);
      latest.current.onFrame?.(frame);
      storeEvent({
        event_type: "frame_observation",
        source: "camera",
        content: `sampled ${frame.width}x${frame.height} ${frame.encoding}`,
        payload_json: {
          timestamp_ms: frame.timestamp_ms,
          width: frame.width,
          height: frame.height,
          encoding: frame.encoding,
          mime_type: frame.mime_type,
          note: frame.note,
        },
      });
      send({
        type: "frame_sample",
        frame: {
          timestamp_ms: frame.timestamp_ms,
          width: frame.width,
          height: frame.height,
          encoding: frame.encoding,
          mime_type: frame.mime_type,
          data_base64: frame.data_base64,
          note: frame.note,
        },
      });
    }, FRAME_INTERVAL_MS);
    return () => clearInterval(timer);
  }, [cameraOn, camera.stream, send, setFrameCount, storeEvent]);

  const toggleCamera = useCallback(async () => {
    if (cameraOn) {
      camera.stop();
      setCameraOn(false);
      if (sendCameraState) send({ type: "camera_state", enabled: false });
      addFeed("system", tRef.current("feed.cameraOff"), tRef.current("feed.cameraOffBody"));
      storeEvent({
        event_type: "status",
        source: "camera",
        content: STORED_CONTENT.cameraOff,
        payload_json: { enabled: false },
      });
      return;
    }
    const stream = await camera.start();
    if (!stream) return;
    setCameraOn(true);
    if (sendCameraState) send({ type: "camera_state", enabled: true });
    addFeed("system", tRef.current("feed.cameraOn"), tRef.current("feed.cameraOnBody"));
    storeEvent({
      event_type: "status",
      source: "camera",
      content: STORED_CONTENT.cameraOn,
      payload_json: { enabled: true },
    });
  }, [addFeed, camera, cameraOn, send, sendCameraState, storeEvent]);

  const voice = useVADSTTController({
    ...options.voice,
    onSpeechStart: () => {
      latest.current.voice?.onSpeechStart?.();
      const mode = latest.current.mode;
      const text = tRef.current(mode === "interactive" ? "feed.listeningInteractive" : "feed.listeningRecordOnly");
      addFeed("system", tRef.current("feed.listening"), text);
      storeEvent({
        event_type: "status",
        source: "microphone",
        content: text,
        payload_json: { mode, state: "speech_start" },
      });
    },
    onTranscription: (result) => {
      const text = result.text ?? "";
      if (!text.trim()) return;
      const m = latest.current.mode;
      addFeed("transcript", tRef.current(m === "record_only" ? "feed.recordedClip" : "feed.heardInteractive"), text);
      storeEvent({
        event_type: "transcript",
        source: "microphone",
        content: text,
        payload_json: {
          mode: m,
          is_final: true,
          confidence: result.confidence ?? null,
          processing_time: result.processing_time ?? null,
        },
      });
      send({
        type: "transcript_chunk",
        text,
        is_final: true,
        confidence: result.confidence ?? null,
        processing_time: result.processing_time ?? null,
      });
    },
    onError: (message) => {
      addFeed("system", tRef.current("feed.voiceError"), message);
      storeEvent({
        event_type: "status",
        source: "system",
        content: message,
        payload_json: { subsystem: "voice", status: "error" },
      });
    },
  });

  // "Microphone on" is recorded once recording has actually started.
  useEffect(() => {
    if (voice.state.isRecording && micOnPending.current) {
      micOnPending.current = false;
      addFeed("system", tRef.current("feed.micOn"), latest.current.micOnText);
      storeEvent({
        event_type: "status",
        source: "microphone",
        content: STORED_CONTENT.micOn,
        payload_json: { recording: true },
      });
    }
  }, [voice.state.isRecording, addFeed, storeEvent]);

  const toggleMic = useCallback(async () => {
    if (voice.state.isRecording) {
      voice.stopRecording();
      addFeed("system", tRef.current("feed.micOff"), tRef.current("feed.micOffBody"));
      storeEvent({
        event_type: "status",
        source: "microphone",
        content: STORED_CONTENT.micOff,
        payload_json: { recording: false },
      });
      return;
    }
    setMicBusy(true);
    micOnPending.current = true;
    try {
      await voice.startRecording();
    } finally {
      setMicBusy(false);
    }
  }, [addFeed, storeEvent, voice]);

  const captureDistraction = useCallback(
    (text: string) => {
      setDistractions((prev) => [text, ...prev]);
      addFeed("system", tRef.current("feed.distractionCaught"), text);
      storeEvent({
        event_type: "note",
        source: "user",
        content: text,
        payload_json: { category: "distraction_capture" },
      });
      send({ type: "note", content: text, category: "distraction_capture" });
    },
    [addFeed, send, setDistractions, storeEvent],
  );

  /** Stops the microphone and the camera, as the session ends. */
  const stop = () => {
    if (voice.state.isRecording) voice.stopRecording();
    camera.stop();
    setCameraOn(false);
  };

  return { camera, cameraOn, videoRef, toggleCamera, voice, micBusy, toggleMic, captureDistraction, stop };
}
