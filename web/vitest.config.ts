import { defineConfig, mergeConfig } from "vitest/config";
import base from "./vite.config";
import { LOCAL_DEVELOPMENT_API_ORIGIN } from "./scripts/buildFlavour.mjs";
import { timeScale } from "./tests/timeScale.mjs";

// A full ./test run builds and tests in parallel, often beside other work: a test's time limit and
// the waits for a state that has not arrived yet (tests/unit/setup.ts) stretch with the load.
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
