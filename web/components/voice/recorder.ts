// The microphone recorder: 100 ms chunks of 16-bit mono PCM at 16 kHz from the audio worklet.
export const RECORDER_SAMPLE_RATE = 16000;
export const RECORDER_CHUNK_MS = 100;
export const WORKLET_URL = "/worklets/pcm16-recorder-processor.js";
export const WORKLET_NAME = "pcm16-recorder-processor";

export interface PcmRecorder {
  stop(): void;
}

type AudioContextClass = typeof AudioContext;

/** Why the page cannot record here; each is a key under "ChatPanel.voice" in the catalogs. */
export type RecorderProblem = "noRecording" | "insecureContext" | "noMicrophoneCapture" | "noAudioProcessing";

/** Thrown by startPcmRecorder when the environment cannot record at all. */
export class RecorderUnavailableError extends Error {
  constructor(readonly problem: RecorderProblem) {
    super(`Recording is unavailable: ${problem}`);
  }
}

/** The first environment problem that keeps the page from recording, if any. */
export function recorderEnvironmentProblem(env: {
  navigator?: Navigator;
  isSecureContext?: boolean;
  audioContextClass?: AudioContextClass;
}): RecorderProblem | undefined {
  if (!env.navigator) return "noRecording";
  if (!env.isSecureContext) return "insecureContext";
  if (!env.navigator.mediaDevices || typeof env.navigator.mediaDevices.getUserMedia !== "function") {
    return "noMicrophoneCapture";
  }
  if (!env.audioContextClass) return "noAudioProcessing";
  return undefined;
}

function audioContextClass(): AudioContextClass | undefined {
  if (typeof window === "undefined") return undefined;
  const w = window as unknown as { AudioContext?: AudioContextClass; webkitAudioContext?: AudioContextClass };
  return w.AudioContext ?? w.webkitAudioContext;
}

/** Starts recording; every chunk's buffer goes to onChunk. Throws RecorderUnavailableError where it cannot. */
export async function startPcmRecorder(onChunk: (chunk: ArrayBuffer) => void): Promise<PcmRecorder> {
  const Ctx = audioContextClass();
  const problem = recorderEnvironmentProblem({
    navigator: typeof navigator === "undefined" ? undefined : navigator,
    isSecureContext: typeof window !== "undefined" && window.isSecureContext,
    audioContextClass: Ctx,
  });
  if (problem) throw new RecorderUnavailableError(problem);
  const stream = await navigator.mediaDevices.getUserMedia({
    audio: {
      channelCount: 1,
      sampleRate: { ideal: RECORDER_SAMPLE_RATE },
      echoCancellation: true,
      noiseSuppression: true,
      autoGainControl: true,
    },
  });
  const stopTracks = () => stream.getTracks().forEach((track) => track.stop());
  let context: AudioContext | undefined;
  try {
    context = new Ctx!({ sampleRate: RECORDER_SAMPLE_RATE });
    if (!context.audioWorklet) throw new Error("AudioWorklet is not supported in this browser/environment");
    if (context.state === "suspended") await context.resume();
    await context.audioWorklet.addModule(WORKLET_URL);
    const source = context.createMediaStreamSource(stream);
    const worklet = new AudioWorkletNode(context, WORKLET_NAME, {
      numberOfInputs: 1,
      numberOfOutputs: 1,
      outputChannelCount: [1],
      channelCount: 1,
      processorOptions: { chunkSizeMs: RECORDER_CHUNK_MS },
    });
    const gain = context.createGain();
    gain.gain.value = 0;
    worklet.port.onmessage = (event: MessageEvent) => {
      if (event.data instanceof ArrayBuffer) onChunk(event.data);
    };
    source.connect(worklet);
    worklet.connect(gain);
    gain.connect(context.destination);
    const ctx = context;
    return {
      stop() {
        worklet.port.onmessage = null;
        for (const node of [worklet, gain, source]) {
          try {
            node.disconnect();
          } catch {
            // not connected
          }
        }
        ctx.close().catch(() => {});
        stopTracks();
      },
    };
  } catch (err) {
    context?.close().catch(() => {});
    stopTracks();
    throw err;
  }
}
