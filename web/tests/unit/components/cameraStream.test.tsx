import { describe, expect, it, vi } from "vitest";
import { act, renderHook } from "@testing-library/react";
import { English } from "../helpers/intl";
import { useCameraStream } from "@/components/camera";

function fakeStream() {
  const track = { stop: vi.fn() };
  return { stream: { getTracks: () => [track] } as unknown as MediaStream, track };
}

function deferred<T>() {
  let resolve!: (v: T) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

function withMedia(getUserMedia: (c: MediaStreamConstraints) => Promise<MediaStream>) {
  Object.defineProperty(navigator, "mediaDevices", {
    value: { getUserMedia: vi.fn(getUserMedia) },
    configurable: true,
  });
  return navigator.mediaDevices.getUserMedia as unknown as ReturnType<typeof vi.fn>;
}

describe("camera stream", () => {
  it("two quick starts share one request and return the same stream", async () => {
    const { stream } = fakeStream();
    const gum = withMedia(async () => stream);
    const { result } = renderHook(() => useCameraStream(), { wrapper: English });
    let a: MediaStream | null = null;
    let b: MediaStream | null = null;
    await act(async () => {
      [a, b] = await Promise.all([result.current.start(), result.current.start()]);
    });
    expect(gum).toHaveBeenCalledTimes(1);
    expect(a).toBe(stream);
    expect(b).toBe(stream);
    expect(result.current.isActive).toBe(true);
    await act(async () => expect(await result.current.start()).toBe(stream));
    expect(gum).toHaveBeenCalledTimes(1);
  });

  it("a stream that arrives after stop is turned off", async () => {
    const { stream, track } = fakeStream();
    const pending = deferred<MediaStream>();
    withMedia(() => pending.promise);
    const { result } = renderHook(() => useCameraStream(), { wrapper: English });
    let started: Promise<MediaStream | null>;
    act(() => {
      started = result.current.start();
    });
    expect(result.current.isStarting).toBe(true);
    act(() => result.current.stop());
    await act(async () => {
      pending.resolve(stream);
      expect(await started).toBeNull();
    });
    expect(track.stop).toHaveBeenCalled();
    expect(result.current.stream).toBeNull();
    expect(result.current.isActive).toBe(false);
  });

  it("a stream that arrives after unmount is turned off", async () => {
    const { stream, track } = fakeStream();
    const pending = deferred<MediaStream>();
    withMedia(() => pending.promise);
    const { result, unmount } = renderHook(() => useCameraStream(), { wrapper: English });
    act(() => void result.current.start());
    unmount();
    await act(async () => pending.resolve(stream));
    expect(track.stop).toHaveBeenCalled();
  });

  it("a refused permission leaves no stream and the refusal's message", async () => {
    withMedia(async () => {
      throw new Error("Permission denied");
    });
    const { result } = renderHook(() => useCameraStream(), { wrapper: English });
    await act(async () => expect(await result.current.start()).toBeNull());
    expect(result.current).toMatchObject({
      stream: null,
      isActive: false,
      isStarting: false,
      error: "Permission denied",
    });
  });

  it("without media devices it says so", async () => {
    Object.defineProperty(navigator, "mediaDevices", { value: undefined, configurable: true });
    const { result } = renderHook(() => useCameraStream(), { wrapper: English });
    await act(async () => expect(await result.current.start()).toBeNull());
    expect(result.current.error).toBe("Camera access isn't supported here");
  });
});
