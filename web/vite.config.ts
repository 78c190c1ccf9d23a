import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";
import { fileURLToPath } from "node:url";

const root = fileURLToPath(new URL(".", import.meta.url));

// Build settings come from the environment at build time.
function setting(name: string, fallback = ""): string {
  return JSON.stringify(process.env[name] ?? fallback);
}

export default defineConfig({
  root,
  base: "/",
  plugins: [react()],
  resolve: { alias: { "@": root } },
  define: {
    __NORVANTA_API_BASE_URL__: setting("NORVANTA_API_BASE_URL", "http://127.0.0.1:5066"),
    __NORVANTA_DEV__: setting("NORVANTA_DEV", ""),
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
