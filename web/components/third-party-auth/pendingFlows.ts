// The desktop attempts started by this program instance, kept in local storage until their
// callback is redeemed, fails, or they are found older than ten minutes.
import { normalizeSafeReturnPath } from "@/lib/safeReturnPath";
import { codeChallengeOf, randomHex } from "./randomValues";
import { DEFAULT_FAILURE_PATH } from "./urls";
import type { ThirdPartyAuthProvider } from "./providers";

export const PENDING_DESKTOP_AUTH_STORAGE_KEY = "norvanta.desktop-auth.pending";
export const DESKTOP_AUTH_FLOW_TTL_MS = 600000;

export interface PendingDesktopAuthFlow {
  provider: ThirdPartyAuthProvider;
  codeVerifier: string;
  nextPath: string | null;
  failurePath: string;
  createdAt: number;
}

type FlowStore = Record<string, PendingDesktopAuthFlow>;

/** A stored text as an object store; anything else reads as empty. */
export function parseObjectStore<T>(text: string | null): Record<string, T> {
  if (!text) return {};
  try {
    const value: unknown = JSON.parse(text);
    return value && typeof value === "object" && !Array.isArray(value) ? (value as Record<string, T>) : {};
  } catch {
    return {};
  }
}

/** A flow stays while it is at most ten minutes old. */
export function isFlowAlive(flow: { createdAt?: unknown }, now: number): boolean {
  return typeof flow?.createdAt === "number" && now - flow.createdAt <= DESKTOP_AUTH_FLOW_TTL_MS;
}

export function pruneFlows(store: FlowStore, now: number): FlowStore {
  const kept: FlowStore = {};
  for (const [id, flow] of Object.entries(store)) if (isFlowAlive(flow, now)) kept[id] = flow;
  return kept;
}

function readStore(): FlowStore {
  try {
    return parseObjectStore<PendingDesktopAuthFlow>(localStorage.getItem(PENDING_DESKTOP_AUTH_STORAGE_KEY));
  } catch {
    return {};
  }
}

function writeStore(store: FlowStore): void {
  localStorage.setItem(PENDING_DESKTOP_AUTH_STORAGE_KEY, JSON.stringify(store));
}

/** Makes and stores a new flow; throws when it cannot be stored. */
export async function createPendingDesktopAuthFlow(
  provider: ThirdPartyAuthProvider,
  paths: { nextPath?: string | null; failurePath?: string | null },
  now: number = Date.now(),
): Promise<{ desktopFlowId: string; desktopCodeChallenge: string }> {
  const desktopFlowId = randomHex(16);
  const codeVerifier = randomHex(32);
  const desktopCodeChallenge = await codeChallengeOf(codeVerifier);
  const store = pruneFlows(readStore(), now);
  store[desktopFlowId] = {
    provider,
    codeVerifier,
    nextPath: normalizeSafeReturnPath(paths.nextPath) ?? null,
    failurePath: normalizeSafeReturnPath(paths.failurePath) ?? DEFAULT_FAILURE_PATH,
    createdAt: now,
  };
  writeStore(store);
  return { desktopFlowId, desktopCodeChallenge };
}

export function getPendingDesktopAuthFlow(
  flowId: string | null | undefined,
  now: number = Date.now(),
): PendingDesktopAuthFlow | undefined {
  const id = (flowId ?? "").trim();
  if (!id) return undefined;
  const store = pruneFlows(readStore(), now);
  try {
    writeStore(store);
  } catch {
    // The pruned store is written back when storage allows.
  }
  return Object.prototype.hasOwnProperty.call(store, id) ? store[id] : undefined;
}

export function clearPendingDesktopAuthFlow(flowId: string | null | undefined): void {
  const id = (flowId ?? "").trim();
  if (!id) return;
  const store = readStore();
  if (!Object.prototype.hasOwnProperty.call(store, id)) return;
  delete store[id];
  try {
    writeStore(store);
  } catch {
    // Nothing more to do: the flow expires on its own.
  }
}
