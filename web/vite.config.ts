import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";
import { fileURLToPath } from "node:url";
import { buildFlavour } from "./scripts/buildFlavour.mjs";

const root = fileURLToPath(new URL(".", import.meta.url));

// Build settings come from the environment at build time.
function setting(name: string, fallback = ""): string {
  return JSON.stringify(process.env[name] ?? fallback);
}

const flavour = buildFlavour(process.env);

export default defineConfig({
  root,
  base: "/",
  plugins: [react()],
  resolve: { alias: { "@": root } },
  define: {
    __NORVANTA_API_BASE_URL__: JSON.stringify(flavour.apiBaseUrl),
    __NORVANTA_DEV__: JSON.stringify(flavour.development ? "1" : ""),
    __NORVANTA_LOCAL_AGENT_DEBUG__: setting("NORVANTA_LOCAL_AGENT_DEBUG", ""),
    __NORVANTA_SENTRY_DSN__: setting("NORVANTA_SENTRY_DSN", ""),
    __NORVANTA_SENTRY_TRACES_SAMPLE_RATE__: setting("NORVANTA_SENTRY_TRACES_SAMPLE_RATE", ""),
  },
  build: {
    target: "chrome102",
    outDir: "dist",
    emptyOutDir: true,
    manifest: true,
    assetsDir: "_app/static",
    reportCompressedSize: false,
    chunkSizeWarningLimit: 2000,
  },
});
