// How many times longer than on a quiet machine a test or a wait may take: NORVANTA_TEST_TIME_SCALE
// when set, else 1 plus the one-minute load average per processor (2 on a machine kept fully busy),
// at most 10. The unit tests' limits and the browser tests' waits both stretch with it; the
// in-window tests use the same rule (tests/e2e/harness.cpp at the top of the tree).
import os from "node:os";

export const MAX_TIME_SCALE = 10;

export function timeScale() {
  const fixed = Number(process.env.NORVANTA_TEST_TIME_SCALE);
  if (fixed > 0) return fixed;
  const processors = Math.max(1, os.availableParallelism?.() ?? os.cpus().length);
  return Math.min(MAX_TIME_SCALE, Math.max(1, 1 + os.loadavg()[0] / processors));
}

/** `ms` stretched by the load: the bound of a wait that sets a time of its own. */
export const scaled = (ms) => Math.round(ms * timeScale());
