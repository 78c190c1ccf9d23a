// Shapes of what the desktop shell's page scripts publish on the window.

export interface NativeEvent<T = unknown> {
  event: string;
  id: number;
  payload: T;
}

export type Unlisten = () => void;

export interface NorvantaGlobalApi {
  core?: { invoke?: (cmd: string, args?: Record<string, unknown>) => Promise<unknown> };
  event?: {
    listen?: <T>(name: string, handler: (event: NativeEvent<T>) => void) => Promise<Unlisten>;
    once?: <T>(name: string, handler: (event: NativeEvent<T>) => void) => Promise<Unlisten>;
  };
  os?: { platform?: () => unknown; type?: () => unknown; locale?: () => Promise<unknown> };
  http?: { fetch?: (input: RequestInfo | URL, init?: RequestInit) => Promise<Response> };
  notification?: Record<string, (...args: never[]) => unknown>;
  dialog?: { confirm?: (message: string, options?: unknown) => Promise<boolean> };
  opener?: { openUrl?: (url: string) => Promise<void> };
  deepLink?: {
    getCurrent?: () => Promise<string[] | null>;
    onOpenUrl?: (handler: (urls: string[]) => void) => Promise<Unlisten>;
  };
}

export interface NorvantaInternals {
  invoke?: (cmd: string, args?: Record<string, unknown>) => Promise<unknown>;
  /** Tells the window that the page's interface has started: a window waiting for it shows. */
  interfaceStarted?: () => void;
  metadata?: { currentWindow?: { label?: string } };
  os?: { platform?: string; type?: string };
}

export interface NorvantaWindow {
  __NORVANTA_RUNTIME__?: boolean;
  __NORVANTA__?: NorvantaGlobalApi;
  __NORVANTA_INTERNALS__?: NorvantaInternals;
  __NORVANTA_REDIRECT_TO_LOGIN__?: (target: string) => void;
  /** Called by the desktop shell as the program ends (see windDown.ts). */
  __NORVANTA_WIND_DOWN__?: (round?: number) => { ended: boolean; unsaved: string[] };
}

export function nativeWindow(): (Window & NorvantaWindow) | undefined {
  return typeof window === "undefined" ? undefined : (window as Window & NorvantaWindow);
}

export function globalApi(): NorvantaGlobalApi | undefined {
  return nativeWindow()?.__NORVANTA__;
}
