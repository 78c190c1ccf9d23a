// Draws the product's icons and share image as PNG files (no image tools needed at build time).
import { deflateSync } from "node:zlib";

const CRC_TABLE = (() => {
  const t = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    t[n] = c >>> 0;
  }
  return t;
})();

function crc32(buf) {
  let c = 0xffffffff;
  for (const b of buf) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const len = Buffer.alloc(4);
  len.writeUInt32BE(data.length);
  const td = Buffer.concat([Buffer.from(type, "ascii"), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(td));
  return Buffer.concat([len, td, crc]);
}

export function encodePng(width, height, rgba) {
  const raw = Buffer.alloc((width * 4 + 1) * height);
  for (let y = 0; y < height; y++) {
    raw[y * (width * 4 + 1)] = 0;
    rgba.copy(raw, y * (width * 4 + 1) + 1, y * width * 4, (y + 1) * width * 4);
  }
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(width, 0);
  ihdr.writeUInt32BE(height, 4);
  ihdr[8] = 8;
  ihdr[9] = 6;
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk("IHDR", ihdr),
    chunk("IDAT", deflateSync(raw, { level: 6 })),
    chunk("IEND", Buffer.alloc(0)),
  ]);
}

const AMBER = [245, 158, 11];
const CREAM = [255, 243, 223];
const WHITE = [255, 255, 255];

// Coverage of the mark "N" inside a unit square at (u, v) in [0, 1].
function inMark(u, v) {
  const inCircle = (u - 0.5) ** 2 + (v - 0.5) ** 2 <= 0.25;
  if (!inCircle) return 0;
  const x0 = 0.3,
    x1 = 0.7,
    y0 = 0.28,
    y1 = 0.72,
    w = 0.085;
  const inV = v >= y0 && v <= y1;
  const left = inV && u >= x0 && u <= x0 + w;
  const right = inV && u >= x1 - w && u <= x1;
  // diagonal from top-left to bottom-right
  const t = (v - y0) / (y1 - y0);
  const cx = x0 + w / 2 + t * (x1 - x0 - w);
  const diag = inV && Math.abs(u - cx) <= w * 0.62;
  return left || right || diag ? 2 : 1;
}

function mix(a, b, t) {
  return a.map((x, i) => Math.round(x * (1 - t) + b[i] * t));
}

/** Square icon: amber disc with a white mark; transparent outside when `transparent`. */
export function drawIcon(size, transparent = true) {
  const px = Buffer.alloc(size * size * 4);
  const ss = size <= 64 ? 4 : 2;
  for (let y = 0; y < size; y++) {
    for (let x = 0; x < size; x++) {
      let r = 0,
        g = 0,
        b = 0,
        a = 0;
      for (let sy = 0; sy < ss; sy++) {
        for (let sx = 0; sx < ss; sx++) {
          const u = (x + (sx + 0.5) / ss) / size;
          const v = (y + (sy + 0.5) / ss) / size;
          const m = inMark(u, v);
          const c = m === 2 ? WHITE : m === 1 ? AMBER : transparent ? null : CREAM;
          if (c) {
            r += c[0];
            g += c[1];
            b += c[2];
            a += 255;
          }
        }
      }
      const n = ss * ss;
      const o = (y * size + x) * 4;
      const cov = a / 255;
      px[o] = cov ? Math.round(r / cov) : 0;
      px[o + 1] = cov ? Math.round(g / cov) : 0;
      px[o + 2] = cov ? Math.round(b / cov) : 0;
      px[o + 3] = Math.round(a / n);
    }
  }
  return encodePng(size, size, px);
}

/** The 1200 x 630 share image: a warm gradient with the mark in the middle. */
export function drawShareImage() {
  const W = 1200,
    H = 630,
    D = 300;
  const px = Buffer.alloc(W * H * 4);
  const ox = (W - D) / 2,
    oy = (H - D) / 2;
  for (let y = 0; y < H; y++) {
    const bg = mix(CREAM, [254, 215, 170], y / H);
    for (let x = 0; x < W; x++) {
      const o = (y * W + x) * 4;
      let c = bg;
      if (x >= ox && x < ox + D && y >= oy && y < oy + D) {
        const m = inMark((x - ox + 0.5) / D, (y - oy + 0.5) / D);
        if (m === 2) c = WHITE;
        else if (m === 1) c = AMBER;
      }
      px[o] = c[0];
      px[o + 1] = c[1];
      px[o + 2] = c[2];
      px[o + 3] = 255;
    }
  }
  return encodePng(W, H, px);
}

/** An .ico file holding PNG images (supported by every current browser). */
export function encodeIco(images) {
  const header = Buffer.alloc(6);
  header.writeUInt16LE(0, 0);
  header.writeUInt16LE(1, 2);
  header.writeUInt16LE(images.length, 4);
  const dir = Buffer.alloc(16 * images.length);
  let offset = 6 + dir.length;
  images.forEach(({ size, png }, i) => {
    const e = i * 16;
    dir[e] = size >= 256 ? 0 : size;
    dir[e + 1] = size >= 256 ? 0 : size;
    dir.writeUInt16LE(1, e + 4);
    dir.writeUInt16LE(32, e + 6);
    dir.writeUInt32LE(png.length, e + 8);
    dir.writeUInt32LE(offset, e + 12);
    offset += png.length;
  });
  return Buffer.concat([header, dir, ...images.map((i) => i.png)]);
}

export const LOGO_SVG = `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100" role="img" aria-label="Norvanta">
<circle cx="50" cy="50" r="50" fill="#F59E0B"/>
<path d="M30 72V28h8.5l23 33.5V28H70v44h-8.5L38.5 38.5V72z" fill="#FFFFFF"/>
</svg>
`;

/** Every generated image of the export: path -> contents. */
export function generateImages() {
  const files = new Map();
  const sizes = { 16: null, 32: null, 48: null };
  for (const s of Object.keys(sizes)) sizes[s] = drawIcon(Number(s));
  files.set("logo/favicon.ico", encodeIco([16, 32, 48].map((size) => ({ size, png: sizes[size] }))));
  files.set("logo/favicon-16x16.png", sizes[16]);
  files.set("logo/favicon-32x32.png", sizes[32]);
  const icon192 = drawIcon(192);
  const icon512 = drawIcon(512);
  files.set("logo/icon-192x192.png", icon192);
  files.set("logo/icon-512x512.png", icon512);
  files.set("logo/android-chrome-192x192.png", icon192);
  files.set("logo/android-chrome-512x512.png", icon512);
  files.set("logo/apple-touch-icon.png", drawIcon(180, false));
  for (const s of [64, 128, 256]) files.set(`logo/norvanta-logo-${s}.png`, drawIcon(s));
  files.set("logo/norvanta-logo.svg", Buffer.from(LOGO_SVG));
  const share = drawShareImage();
  files.set("opengraph-image", share);
  files.set("twitter-image", share);
  return files;
}
