// What the native OCR answers for one image.
export interface OcrResult {
  /** The text after correction against the sort rules. */
  text: string;
  /** The text as recognised, before correction. */
  raw: string;
  /** 0..1. */
  confidence: number;
}

/** Where the full OCR run stands; it keeps "done" or "error" until the next run. */
export type OcrStatus = "idle" | "running" | "done" | "error";
