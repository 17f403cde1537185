// What the native OCR answers for one image.
export interface OcrResult {
  /** The text after correction against the sort rules. */
  text: string;
  /** The text as recognised, before correction. */
  raw: string;
  /** 0..1. */
  confidence: number;
}
