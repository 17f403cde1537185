// Turns a failure into the sentence an error toast shows.

const JAPANESE_TEXT = /[\u3000-\u9fff]/;

/**
 * Japanese texts from the native side reach the user word for word; anything else (argument errors
 * of the command layer, platform errors) is replaced by the caller's stem + "しました".
 * The console keeps the error's own text either way.
 */
export function toErrorMessage(error: unknown, fallback: string): string {
  const text = error instanceof Error ? error.message : String(error);
  console.warn(`[Mervane] ${fallback}:`, text);
  return JAPANESE_TEXT.test(text) ? text : `${fallback}しました`;
}
