// The quick timer's dial: angles, the indicator's turn, the progress wedge and the time label.
export const DEGREES_PER_MINUTE = 6;
export const MAX_MINUTES = 60;

/** Angle of a point around the dial's centre: 0 at the top, growing clockwise, in [0, 360). */
export function pointerAngle(dx: number, dy: number): number {
  let deg = (Math.atan2(dy, dx) * 180) / Math.PI + 90;
  if (deg < 0) deg += 360;
  return deg;
}

export function snapAngle(angle: number): number {
  const snapped = Math.round(angle / DEGREES_PER_MINUTE) * DEGREES_PER_MINUTE;
  return Math.min(360, Math.max(0, snapped));
}

/** The shortest turn from one snapped angle to another, in -180..180. */
export function wrapDelta(from: number, to: number): number {
  let delta = to - from;
  if (delta > 180) delta -= 360;
  if (delta < -180) delta += 360;
  return delta;
}

export const minutesForAngle = (angle: number) =>
  angle === 360 ? MAX_MINUTES : Math.round(angle / DEGREES_PER_MINUTE);

/** A preset's angle and the indicator rotation that reaches it the short way from `rotation`. */
export function presetDial(minutes: number, rotation: number): { minutes: number; angle: number; rotation: number } {
  const n = Math.min(MAX_MINUTES, Math.max(0, Math.round(minutes)));
  const angle = n === MAX_MINUTES ? 360 : DEGREES_PER_MINUTE * n;
  const k = Math.round((rotation - angle) / 360);
  return { minutes: n, angle, rotation: angle + 360 * k };
}

const FULL_CIRCLE = "M 50 50 m -50 0 a 50 50 0 1 0 100 0 a 50 50 0 1 0 -100 0";

function point(deg: number): string {
  const rad = (deg * Math.PI) / 180;
  return `${50 + 50 * Math.cos(rad)} ${50 + 50 * Math.sin(rad)}`;
}

/** The wedge drawn for the dial angle on a 100 x 100 box (rotated by -90 degrees when drawn). */
export function progressArcD(angle: number): string {
  const a = Math.min(360, Math.max(0, angle));
  if (a === 0) return "";
  if (a === 360) return FULL_CIRCLE;
  return `M ${point(a)} A 50 50 0 ${a <= 180 ? "0" : "1"} 0 ${point(0)} L 50 50 Z`;
}

const two = (n: number) => String(n).padStart(2, "0");

export function timerLabel(remainingSeconds: number, done: boolean, overtimeSeconds: number): string {
  if (done) return `-${two(Math.floor(overtimeSeconds / 60))}:${two(overtimeSeconds % 60)}`;
  const s = Math.max(0, remainingSeconds);
  return `${two(Math.floor(s / 60))}:${two(s % 60)}`;
}
