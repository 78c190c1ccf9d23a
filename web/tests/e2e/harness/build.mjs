// Builds the test page into web/.e2e-harness with the app's own build settings, talking to the
// cloud service the browser tests use.
import { build } from "vite";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import tailwindcss from "tailwindcss";
import autoprefixer from "autoprefixer";
import { CLOUD_ORIGIN } from "../cloud.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const webRoot = path.resolve(here, "../../..");
export const HARNESS_DIST = path.join(webRoot, ".e2e-harness");

export async function buildHarness() {
  const tailwindConfig = (await import(pathToFileURL(path.join(webRoot, "tailwind.config.js")).href)).default;
  const content = [...tailwindConfig.content.map((glob) => path.join(webRoot, glob)), path.join(here, "*.tsx")];
  await build({
    configFile: path.join(webRoot, "vite.config.ts"),
    root: here,
    publicDir: path.join(webRoot, "public"),
    logLevel: "warn",
    define: { __NORVANTA_API_BASE_URL__: JSON.stringify(CLOUD_ORIGIN), __NORVANTA_DEV__: JSON.stringify("1") },
    css: { postcss: { plugins: [tailwindcss({ ...tailwindConfig, content }), autoprefixer()] } },
    build: { outDir: HARNESS_DIST, emptyOutDir: true, manifest: false },
  });
  return HARNESS_DIST;
}
