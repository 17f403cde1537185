// Standard Base64, as the native side sends file bytes to the page.

interface Uint8ArrayWithBase64 {
  fromBase64?: (text: string) => Uint8Array;
}

/** Decodes standard Base64 text into bytes. */
export function decodeBase64(text: string): Uint8Array {
  // The engines' own decoder is one pass without an intermediate binary string, which matters for
  // drawing sets of tens of megabytes.
  const native = (Uint8Array as unknown as Uint8ArrayWithBase64).fromBase64;
  if (native) return native(text);
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}
