// The streaks of the milestone: a cubic curve from above the card to the badge, drawn as a moving
// dash.

export const STREAK_COUNT = 8;
export const STREAK_INTERVAL_MS = 130;
export const BADGE_DELAY_MS = 300;
export const STREAK_BASE_MS = 820;
export const STREAK_JITTER_MS = 260;
export const PULSE_MS = 2000;
export const REWARD_AMOUNT = 8;

export interface Point {
  x: number;
  y: number;
}

/** The curve from a random point above the card to the badge. */
export function streakPath(width: number, badge: Point, random: () => number = Math.random): string {
  const start = { x: width * (0.2 + random() * 0.8), y: -40 - random() * 90 };
  const c1 = { x: start.x - 40 - random() * 120, y: start.y + 20 + random() * 60 };
  const c2 = { x: badge.x + 40 + random() * 120, y: badge.y - 60 - random() * 60 };
  const f = (p: Point) => `${p.x.toFixed(1)} ${p.y.toFixed(1)}`;
  return `M ${f(start)} C ${f(c1)}, ${f(c2)}, ${f(badge)}`;
}

/** The dash: 18% of the curve's length, kept to 70..180 px. */
export function dashLength(curveLength: number): number {
  return Math.min(180, Math.max(70, curveLength * 0.18));
}

export function streakDuration(random: () => number = Math.random): number {
  return STREAK_BASE_MS + random() * STREAK_JITTER_MS;
}
