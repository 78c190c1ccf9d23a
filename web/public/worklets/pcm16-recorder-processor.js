// Audio worklet: cuts the microphone signal into fixed chunks of 16-bit mono PCM and posts each
// chunk's buffer to the page (transferred, not copied). The node's own output stays silent.
class Pcm16RecorderProcessor extends AudioWorkletProcessor {
  constructor(options) {
    super();
    const opts = (options && options.processorOptions) || {};
    const chunkSizeMs = typeof opts.chunkSizeMs === "number" && opts.chunkSizeMs > 0 ? opts.chunkSizeMs : 100;
    this.chunkSamples = Math.max(1, Math.round((sampleRate * chunkSizeMs) / 1000));
    this.buffer = new Float32Array(this.chunkSamples);
    this.filled = 0;
  }

  flushChunk() {
    const pcm = new Int16Array(this.chunkSamples);
    for (let i = 0; i < this.chunkSamples; i++) {
      const s = Math.max(-1, Math.min(1, this.buffer[i]));
      pcm[i] = s < 0 ? s * 0x8000 : s * 0x7fff;
    }
    this.port.postMessage(pcm.buffer, [pcm.buffer]);
    this.filled = 0;
  }

  process(inputs, outputs) {
    const output = outputs[0];
    if (output) for (const channel of output) channel.fill(0);
    const input = inputs[0];
    const samples = input && input[0];
    if (!samples) return true;
    let offset = 0;
    while (offset < samples.length) {
      const take = Math.min(samples.length - offset, this.chunkSamples - this.filled);
      this.buffer.set(samples.subarray(offset, offset + take), this.filled);
      this.filled += take;
      offset += take;
      if (this.filled === this.chunkSamples) this.flushChunk();
    }
    return true;
  }
}

registerProcessor("pcm16-recorder-processor", Pcm16RecorderProcessor);
