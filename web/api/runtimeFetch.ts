// A fetch with the browser's signature that goes through the native HTTP module inside the shell.
import { native_runtime_available, nativeHttpFetch } from "@/native/bridge";
import { logNativeApiEvent } from "./diagnostics";

function urlText(input: RequestInfo | URL): string {
  if (typeof input === "string") return input;
  if (input instanceof URL) return input.toString();
  return (input as Request).url;
}

function errorText(err: unknown): string {
  return err instanceof Error ? err.message : String(err);
}

/**
 * True when the native module says the request never left the program (it refused it before it
 * started: an address outside its scope, a method or header it does not send). A failure after it
 * started, a redirect it refused included, may have reached the service.
 */
function neverSent(err: unknown): boolean {
  return typeof err === "object" && err !== null && (err as { sent?: unknown }).sent === false;
}

/**
 * Sends through the native HTTP module when the page runs in the shell and the URL is http(s).
 * Falls back to the page's own fetch only when the module is missing or says the request never left
 * the program: any other failure may have reached the service, so it is passed on (never sent twice).
 */
export async function runtimeFetch(input: RequestInfo | URL, init?: RequestInit): Promise<Response> {
  const url = urlText(input);
  if (!native_runtime_available() || !/^https?:\/\//i.test(url)) return fetch(input, init);
  const nativeFetch = nativeHttpFetch();
  if (!nativeFetch) {
    logNativeApiEvent("warn", "Native HTTP fetch failed, falling back to browser fetch", {
      error: "native HTTP module unavailable",
      url,
    });
    return fetch(input, init);
  }
  try {
    return await nativeFetch(input, init);
  } catch (err) {
    if (!neverSent(err)) throw err;
    logNativeApiEvent("warn", "Native HTTP fetch failed, falling back to browser fetch", {
      error: errorText(err),
      url,
    });
    return fetch(input, init);
  }
}
