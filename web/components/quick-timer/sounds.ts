// The quick timer's sounds, all made on one audio context; any sound error is ignored.
export const ALARM_URL = "/assets/sounds/timer.mp3";

interface ClickShape {
  q: number;
  peak: number;
  decay: number;
  duration: number;
  compress: boolean;
}

const TICK: ClickShape = { q: 45, peak: 0.45, decay: 0.045, duration: 0.05, compress: false };
const CLICK: ClickShape = { q: 38, peak: 0.55, decay: 0.15, duration: 0.11, compress: true };

function fmClick(ctx: AudioContext, shape: ClickShape): void {
  try {
    const t = ctx.currentTime;
    const carrierHz = 4800;
    const carrier = ctx.createOscillator();
    carrier.type = "sine";
    carrier.frequency.setValueAtTime(carrierHz, t);
    const modulator = ctx.createOscillator();
    modulator.type = "sine";
    modulator.frequency.setValueAtTime(carrierHz * 2.73, t);
    const depth = ctx.createGain();
    depth.gain.setValueAtTime(0.8 * carrierHz, t);
    depth.gain.exponentialRampToValueAtTime(0.01, t + Math.min(0.04, shape.duration));
    modulator.connect(depth);
    depth.connect(carrier.frequency);
    const bandPass = ctx.createBiquadFilter();
    bandPass.type = "bandpass";
    bandPass.frequency.setValueAtTime(5200, t);
    bandPass.Q.setValueAtTime(shape.q, t);
    const highPass = ctx.createBiquadFilter();
    highPass.type = "highpass";
    highPass.frequency.setValueAtTime(2200, t);
    const envelope = ctx.createGain();
    envelope.gain.setValueAtTime(0.0001, t);
    envelope.gain.linearRampToValueAtTime(shape.peak, t + 0.002);
    envelope.gain.exponentialRampToValueAtTime(0.0001, t + shape.decay);
    carrier.connect(bandPass);
    bandPass.connect(highPass);
    highPass.connect(envelope);
    if (shape.compress) {
      const compressor = ctx.createDynamicsCompressor();
      compressor.threshold.setValueAtTime(-28, t);
      compressor.knee.setValueAtTime(12, t);
      compressor.ratio.setValueAtTime(14, t);
      compressor.attack.setValueAtTime(0.003, t);
      compressor.release.setValueAtTime(0.09, t);
      const makeUp = ctx.createGain();
      makeUp.gain.setValueAtTime(1.6, t);
      envelope.connect(compressor);
      compressor.connect(makeUp);
      makeUp.connect(ctx.destination);
    } else {
      envelope.connect(ctx.destination);
    }
    carrier.start(t);
    modulator.start(t);
    carrier.stop(t + shape.duration);
    modulator.stop(t + shape.duration);
  } catch {
    // no sound
  }
}

export const playTick = (ctx: AudioContext) => fmClick(ctx, TICK);
export const playClick = (ctx: AudioContext) => fmClick(ctx, CLICK);

export function playBeep(ctx: AudioContext): void {
  try {
    const t = ctx.currentTime;
    const osc = ctx.createOscillator();
    osc.type = "sine";
    osc.frequency.setValueAtTime(880, t);
    const gain = ctx.createGain();
    gain.gain.setValueAtTime(0.0001, t);
    gain.gain.linearRampToValueAtTime(0.18, t + 0.01);
    gain.gain.exponentialRampToValueAtTime(0.0001, t + 0.25);
    osc.connect(gain);
    gain.connect(ctx.destination);
    osc.start(t);
    osc.stop(t + 0.26);
  } catch {
    // no sound
  }
}

export function playBuffer(ctx: AudioContext, buffer: AudioBuffer): void {
  try {
    const source = ctx.createBufferSource();
    source.buffer = buffer;
    source.connect(ctx.destination);
    source.start();
  } catch {
    // no sound
  }
}

/** Reads the alarm file (XHR: the app's own scheme cannot be fetched in the shell) and decodes it. */
export function loadAlarm(ctx: AudioContext): Promise<AudioBuffer> {
  return new Promise<ArrayBuffer>((resolve, reject) => {
    const xhr = new XMLHttpRequest();
    xhr.open("GET", ALARM_URL);
    xhr.responseType = "arraybuffer";
    xhr.onload = () =>
      xhr.status === 0 || (xhr.status >= 200 && xhr.status < 300)
        ? resolve(xhr.response as ArrayBuffer)
        : reject(new Error(`alarm ${xhr.status}`));
    xhr.onerror = () => reject(new Error("alarm load failed"));
    xhr.send();
  }).then((bytes) => ctx.decodeAudioData(bytes));
}

export function createAudioContext(): AudioContext | undefined {
  if (typeof window === "undefined") return undefined;
  const w = window as unknown as { AudioContext?: typeof AudioContext; webkitAudioContext?: typeof AudioContext };
  const Ctx = w.AudioContext ?? w.webkitAudioContext;
  if (!Ctx) return undefined;
  try {
    return new Ctx();
  } catch {
    return undefined;
  }
}
