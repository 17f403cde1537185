// Standard Base64, as the native side sends file bytes to the page.

interface Uint8ArrayWithBase64 {
  fromBase64?: (text: string) => Uint8Array;
}

const PAD = "=".charCodeAt(0);
/** Six-bit value of each character code of the standard alphabet; 255 for every other code. */
const SEXTETS = (() => {
  const table = new Uint8Array(256).fill(255);
  const alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (let i = 0; i < alphabet.length; i++) table[alphabet.charCodeAt(i)] = i;
  return table;
})();

function invalid(): never {
  throw new Error("invalid Base64 text");
}

/**
 * Decodes straight from the text into one array of the final size: no binary string as atob makes
 * (a second copy of a file of hundreds of megabytes) and no growing buffers.
 */
export function decodeBase64Portable(text: string): Uint8Array {
  if (text.length % 4 !== 0) invalid();
  let padding = 0;
  if (text.length > 0 && text.charCodeAt(text.length - 1) === PAD) padding++;
  if (text.length > 1 && text.charCodeAt(text.length - 2) === PAD) padding++;
  const bytes = new Uint8Array((text.length / 4) * 3 - padding);
  const sextet = (i: number) => {
    const code = text.charCodeAt(i);
    const value = code < 256 ? (SEXTETS[code] as number) : 255;
    if (value === 255) invalid();
    return value;
  };
  const whole = bytes.length - (bytes.length % 3);
  let out = 0;
  let i = 0;
  for (; out < whole; i += 4) {
    const quad = (sextet(i) << 18) | (sextet(i + 1) << 12) | (sextet(i + 2) << 6) | sextet(i + 3);
    bytes[out++] = quad >> 16;
    bytes[out++] = (quad >> 8) & 0xff;
    bytes[out++] = quad & 0xff;
  }
  if (padding > 0) {
    const quad = (sextet(i) << 18) | (sextet(i + 1) << 12) | (padding === 1 ? sextet(i + 2) << 6 : 0);
    bytes[out++] = quad >> 16;
    if (padding === 1) bytes[out] = (quad >> 8) & 0xff;
  }
  return bytes;
}

/** Decodes standard Base64 text into bytes. */
export function decodeBase64(text: string): Uint8Array {
  // The engine's own decoder, where it has one, is fastest; the portable one is a close second.
  const native = (Uint8Array as unknown as Uint8ArrayWithBase64).fromBase64;
  return native ? native(text) : decodeBase64Portable(text);
}
