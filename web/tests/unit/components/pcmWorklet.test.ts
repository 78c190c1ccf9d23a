// The recorder worklet itself, run with stand-ins for the audio worklet globals.
import { describe, expect, it } from "vitest";
import fs from "node:fs";
import path from "node:path";

interface Processor {
  port: { postMessage: (data: ArrayBuffer, transfer: ArrayBuffer[]) => void };
  process: (inputs: Float32Array[][], outputs: Float32Array[][]) => boolean;
}

function loadWorklet(rate: number, chunkSizeMs?: number) {
  const source = fs.readFileSync(
    path.resolve(__dirname, "../../../public/worklets/pcm16-recorder-processor.js"),
    "utf8",
  );
  const registered: Record<string, new (options: unknown) => Processor> = {};
  class AudioWorkletProcessor {
    port = {
      posted: [] as { data: ArrayBuffer; transfer: ArrayBuffer[] }[],
      postMessage(data: ArrayBuffer, transfer: ArrayBuffer[]) {
        this.posted.push({ data, transfer });
      },
    };
  }
  new Function("AudioWorkletProcessor", "registerProcessor", "sampleRate", source)(
    AudioWorkletProcessor,
    (name: string, cls: new (options: unknown) => Processor) => (registered[name] = cls),
    rate,
  );
  const Cls = registered["pcm16-recorder-processor"];
  const node = new Cls({ processorOptions: chunkSizeMs === undefined ? {} : { chunkSizeMs } }) as Processor & {
    port: { posted: { data: ArrayBuffer; transfer: ArrayBuffer[] }[] };
  };
  return node;
}

describe("PCM16 recorder worklet", () => {
  it.each([
    [16000, undefined, 1600],
    [16000, 20, 320],
    [48000, 100, 4800],
    [8000, 0.01, 1],
  ])("rate %d and %s ms give chunks of %d samples", (rate, ms, samples) => {
    const node = loadWorklet(rate, ms);
    const block = new Float32Array(128);
    const outputs = [[new Float32Array(128).fill(0.5)]];
    let blocks = 0;
    while (node.port.posted.length === 0 && blocks < 100) {
      node.process([[block]], outputs);
      blocks++;
    }
    expect(node.port.posted[0].data.byteLength).toBe(samples * 2);
    expect(node.port.posted[0].transfer[0]).toBe(node.port.posted[0].data);
    expect(Array.from(outputs[0][0]).every((v) => v === 0)).toBe(true);
  });

  it("keeps samples left over for the next chunk", () => {
    const node = loadWorklet(16000);
    for (let i = 0; i < 12; i++) node.process([[new Float32Array(128)]], [[new Float32Array(128)]]);
    expect(node.port.posted.length).toBe(0);
    node.process([[new Float32Array(128)]], [[new Float32Array(128)]]);
    expect(node.port.posted.length).toBe(1);
    for (let i = 0; i < 12; i++) node.process([[new Float32Array(128)]], [[new Float32Array(128)]]);
    expect(node.port.posted.length).toBe(2);
  });

  it("clamps and scales samples, dropping the fraction toward zero", () => {
    const node = loadWorklet(1000, 8);
    const input = new Float32Array([-2, -1, -0.5, -0.00001, 0, 0.5, 1, 3]);
    node.process([[input]], [[new Float32Array(8)]]);
    expect(Array.from(new Int16Array(node.port.posted[0].data))).toEqual([
      -32768, -32768, -16384, 0, 0, 16383, 32767, 32767,
    ]);
  });

  it("does nothing without an input channel and never stops", () => {
    const node = loadWorklet(16000);
    expect(node.process([[]], [[new Float32Array(128)]])).toBe(true);
    expect(node.process([], [])).toBe(true);
    expect(node.port.posted.length).toBe(0);
  });
});
