import os from "node:os";
import { defineConfig, mergeConfig } from "vitest/config";
import base from "./vite.config";
import { LOCAL_DEVELOPMENT_API_ORIGIN } from "./scripts/buildFlavour.mjs";

// How many times longer than on a quiet machine a test may take: NORVANTA_TEST_TIME_SCALE when set,
// else 1 plus the one-minute load average per processor (2 on a machine kept fully busy), at most
// 10. A full ./test run builds and tests in parallel, often beside other work; a test's time limit
// and the waits for a state that has not arrived yet (tests/unit/setup.ts) stretch with it.
function timeScale(): number {
  const fixed = Number(process.env.NORVANTA_TEST_TIME_SCALE);
  if (fixed > 0) return fixed;
  const processors = Math.max(1, os.availableParallelism?.() ?? os.cpus().length);
  return Math.min(10, Math.max(1, 1 + os.loadavg()[0] / processors));
}
const scale = timeScale();

// Unit tests run the development flavour, as ./test does.
export default mergeConfig(
  base,
  defineConfig({
    define: {
      __NORVANTA_API_BASE_URL__: JSON.stringify(LOCAL_DEVELOPMENT_API_ORIGIN),
      __NORVANTA_DEV__: JSON.stringify("1"),
    },
    test: {
      environment: "jsdom",
      include: ["tests/unit/**/*.test.{ts,tsx}"],
      restoreMocks: true,
      setupFiles: ["tests/unit/setup.ts"],
      testTimeout: Math.round(30_000 * scale),
      hookTimeout: Math.round(30_000 * scale),
      env: { NORVANTA_TEST_TIME_SCALE: String(scale) },
    },
  }),
);
