// The test DOM for files that run in a context of their own inside a long-lived process
// (vitest.config.ts): vitest's jsdom window, completed with the runtime's web interfaces.
//
// In a process of its own a test file saw jsdom's document interfaces on the runtime's own global,
// so the web interfaces jsdom does not have (streams, the Web Crypto keys and digests, performance
// entries and observers) were the runtime's, as the engine has them. In a context of its own the
// global is jsdom's window: each interface the window lacks comes from the runtime here, and so do
// `crypto` and `performance`, which jsdom has only in part (no `subtle`; no entries or observers).
import type { Environment } from "vitest/environments";
import { builtinEnvironments } from "vitest/environments";

const jsdom = builtinEnvironments.jsdom;
const PARTIAL_IN_JSDOM = ["crypto", "performance"];

export default {
  ...jsdom,
  name: "jsdom-with-runtime",
  async setupVM(options) {
    const env = await jsdom.setupVM!(options);
    const window = env.getVmContext() as Record<string, unknown>;
    const runtime = globalThis as unknown as Record<string, unknown>;
    for (const name of Object.getOwnPropertyNames(globalThis)) {
      // Interfaces are named with a capital; the runtime's other globals are its own (its modules,
      // `require`), and the window has its own timers, encoders and the rest.
      if (PARTIAL_IN_JSDOM.includes(name) || (/^[A-Z]/.test(name) && window[name] === undefined))
        Object.defineProperty(window, name, { value: runtime[name], configurable: true, writable: true });
    }
    return env;
  },
} satisfies Environment;
