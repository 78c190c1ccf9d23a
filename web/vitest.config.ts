import { defineConfig, mergeConfig } from "vitest/config";
import base from "./vite.config";
import { LOCAL_DEVELOPMENT_API_ORIGIN } from "./scripts/buildFlavour.mjs";
import { MAX_TIME_SCALE } from "./tests/timeScale.mjs";

// A full ./test run builds and tests in parallel, often beside other work, and its load climbs after
// the unit tests start. A test's time limit is set once, when they start: it is the load rule's
// largest stretch, a bound on a hang. The waits inside a test for a state that has not arrived yet
// follow the load as it is when they start (tests/unit/setup.ts).
const TEST_LIMIT_MS = 30_000 * MAX_TIME_SCALE;

// Unit tests run the development flavour, as ./test does.
export default mergeConfig(
  base,
  defineConfig({
    define: {
      __NORVANTA_API_BASE_URL__: JSON.stringify(LOCAL_DEVELOPMENT_API_ORIGIN),
      __NORVANTA_DEV__: JSON.stringify("1"),
    },
    test: {
      // Each file in a fresh context of its own inside a few long-lived processes, instead of a
      // process of its own: the same isolation between files, at about a third of the processor
      // time. Its global is the test DOM's window, completed with the runtime's web interfaces.
      pool: "vmForks",
      environment: "./tests/unit/jsdomEnvironment.ts",
      include: ["tests/unit/**/*.test.{ts,tsx}"],
      restoreMocks: true,
      setupFiles: ["tests/unit/setup.ts"],
      testTimeout: TEST_LIMIT_MS,
      hookTimeout: TEST_LIMIT_MS,
    },
  }),
);
