// Wrapping raw 16 kHz mono PCM16 as a WAV clip.
export const WAV_SAMPLE_RATE = 16000;
export const WAV_HEADER_BYTES = 44;

export function wavHeader(
  dataBytes: number,
  sampleRate = WAV_SAMPLE_RATE,
  channels = 1,
  bitsPerSample = 16,
): Uint8Array {
  const header = new Uint8Array(WAV_HEADER_BYTES);
  const view = new DataView(header.buffer);
  const ascii = (offset: number, text: string) => {
    for (let i = 0; i < text.length; i++) header[offset + i] = text.charCodeAt(i);
  };
  const blockAlign = (channels * bitsPerSample) / 8;
  ascii(0, "RIFF");
  view.setUint32(4, 36 + dataBytes, true);
  ascii(8, "WAVE");
  ascii(12, "fmt ");
  view.setUint32(16, 16, true);
  view.setUint16(20, 1, true);
  view.setUint16(22, channels, true);
  view.setUint32(24, sampleRate, true);
  view.setUint32(28, sampleRate * blockAlign, true);
  view.setUint16(32, blockAlign, true);
  view.setUint16(34, bitsPerSample, true);
  ascii(36, "data");
  view.setUint32(40, dataBytes, true);
  return header;
}

export function pcm16ToWavBytes(pcm: Uint8Array): Uint8Array {
  const bytes = new Uint8Array(WAV_HEADER_BYTES + pcm.length);
  bytes.set(wavHeader(pcm.length), 0);
  bytes.set(pcm, WAV_HEADER_BYTES);
  return bytes;
}

export function pcm16ToWavBlob(pcm: Uint8Array): Blob {
  return new Blob([pcm16ToWavBytes(pcm) as BlobPart], { type: "audio/wav" });
}

/** Strict base64 decoding; throws on text that is not base64. */
export function base64ToBytes(text: string): Uint8Array {
  const binary = atob(text);
  const out = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) out[i] = binary.charCodeAt(i);
  return out;
}
