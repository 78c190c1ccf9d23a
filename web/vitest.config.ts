import { defineConfig, mergeConfig } from "vitest/config";
import base from "./vite.config";
import { LOCAL_DEVELOPMENT_API_ORIGIN } from "./scripts/buildFlavour.mjs";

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
    },
  }),
);
