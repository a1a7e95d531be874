// Pictures of the application's native windows, taken from outside it with xwd, to look at (kept
// as PNG files in e2e/artifacts/) and to check by their pixels.
//
//   const picture = await pictureOfWindow(await waitForNativeDialog('^Corvel Dezuro$'));
//   writePng(path.join(artifactsDir, 'box.png'), picture);
//   picture.count(([r, g, b]) => r > 200 && g < 80 && b < 80); // red pixels
import { execFile } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { promisify } from 'node:util';
import { crc32, deflateSync } from 'node:zlib';
import { useDisplay } from './harness.mjs';

const run = promisify(execFile);

/**
 * Reads an X window dump of a true-colour display (the test display's 24-bit depth, stored in 32
 * bits per pixel): { width, height, rgb(x, y), count(test) }.
 */
export function readXwd(dump) {
  const field = (index) => dump.readUInt32BE(index * 4);
  const headerSize = field(0);
  const [width, height] = [field(4), field(5)];
  const lsbFirst = field(7) === 0;
  const bitsPerPixel = field(11);
  const bytesPerLine = field(12);
  const masks = [field(13 + 1), field(13 + 2), field(13 + 3)];
  const colours = field(19);
  if (bitsPerPixel !== 32) throw new Error(`an xwd of ${bitsPerPixel} bits per pixel`);
  const data = headerSize + colours * 12;
  const shift = (mask) => 31 - Math.clz32(mask & -mask);
  const rgb = (x, y) => {
    const at = data + y * bytesPerLine + x * 4;
    const value = lsbFirst ? dump.readUInt32LE(at) : dump.readUInt32BE(at);
    return masks.map((mask) => (value & mask) >>> shift(mask));
  };
  const count = (test) => {
    let found = 0;
    for (let y = 0; y < height; y++) for (let x = 0; x < width; x++) if (test(rgb(x, y))) found++;
    return found;
  };
  return { width, height, rgb, count };
}

/** A picture of one window of the test display, as readXwd gives it. */
export async function pictureOfWindow(id) {
  const display = await useDisplay();
  const { stdout } = await run('xwd', ['-id', id, '-silent'], {
    env: { ...process.env, DISPLAY: display },
    encoding: 'buffer',
    maxBuffer: 64 * 1024 * 1024,
  });
  return readXwd(stdout);
}

function chunk(type, body) {
  const length = Buffer.alloc(4);
  length.writeUInt32BE(body.length);
  const typed = Buffer.concat([Buffer.from(type, 'ascii'), body]);
  const check = Buffer.alloc(4);
  check.writeUInt32BE(crc32(typed));
  return Buffer.concat([length, typed, check]);
}

/** Writes the picture as an 8-bit RGB PNG file. */
export function writePng(file, picture) {
  const { width, height, rgb } = picture;
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 2, 0, 0, 0], 8); // 8 bits, RGB, deflate, no filter method, no interlace
  const rows = Buffer.alloc(height * (1 + width * 3));
  for (let y = 0; y < height; y++) {
    const start = y * (1 + width * 3); // each row starts with its filter type, 0: none
    for (let x = 0; x < width; x++) rows.set(rgb(x, y), start + 1 + x * 3);
  }
  mkdirSync(path.dirname(file), { recursive: true });
  writeFileSync(
    file,
    Buffer.concat([
      Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
      chunk('IHDR', header),
      chunk('IDAT', deflateSync(rows)),
      chunk('IEND', Buffer.alloc(0)),
    ]),
  );
}
