import { useCallback, useEffect, useRef, useState } from "react";
import { useTranslations } from "use-intl";

export interface CameraState {
  stream: MediaStream | null;
  isActive: boolean;
  isStarting: boolean;
  error: string | null;
}

const IDLE: CameraState = { stream: null, isActive: false, isStarting: false, error: null };

const stopTracks = (s: MediaStream) => s.getTracks().forEach((t) => t.stop());

/**
 * Opens and closes a camera stream. A stream that arrives after stop() or unmount is closed at once,
 * and two quick start() calls share one request.
 */
export function useCameraStream(
  options: {
    audio?: boolean | MediaTrackConstraints;
    video?: boolean | MediaTrackConstraints;
    autoStart?: boolean;
  } = {},
) {
  const { audio = false, video = true, autoStart = false } = options;
  const [state, setState] = useState<CameraState>(IDLE);
  const t = useTranslations("ChatPanel.camera");
  const tRef = useRef(t);
  tRef.current = t;
  const streamRef = useRef<MediaStream | null>(null);
  const pendingRef = useRef<Promise<MediaStream | null> | null>(null);
  const generation = useRef(0);
  const mounted = useRef(true);
  const constraints = useRef({ audio, video });
  constraints.current = { audio, video };

  const set = (next: CameraState) => {
    if (mounted.current) setState(next);
  };

  const start = useCallback(async (): Promise<MediaStream | null> => {
    if (typeof navigator === "undefined" || !navigator.mediaDevices?.getUserMedia) {
      set({ ...IDLE, error: tRef.current("unsupported") });
      return null;
    }
    if (streamRef.current) return streamRef.current;
    if (pendingRef.current) return pendingRef.current;
    const gen = generation.current;
    set({ stream: null, isActive: false, isStarting: true, error: null });
    const request = navigator.mediaDevices
      .getUserMedia(constraints.current)
      .then((stream) => {
        if (gen !== generation.current || !mounted.current) {
          stopTracks(stream);
          return null;
        }
        streamRef.current = stream;
        set({ stream, isActive: true, isStarting: false, error: null });
        return stream;
      })
      .catch((error: unknown) => {
        if (gen === generation.current) {
          const message = error instanceof Error && error.message ? error.message : tRef.current("startFailed");
          set({ ...IDLE, error: message });
        }
        return null;
      })
      .finally(() => {
        if (pendingRef.current === request) pendingRef.current = null;
      });
    pendingRef.current = request;
    return request;
  }, []);

  const stop = useCallback(() => {
    generation.current += 1;
    pendingRef.current = null;
    if (streamRef.current) stopTracks(streamRef.current);
    streamRef.current = null;
    set(IDLE);
  }, []);

  useEffect(() => {
    mounted.current = true;
    if (autoStart) void start();
    return () => {
      mounted.current = false;
      generation.current += 1;
      if (streamRef.current) stopTracks(streamRef.current);
      streamRef.current = null;
    };
  }, [autoStart, start]);

  return { ...state, start, stop };
}
