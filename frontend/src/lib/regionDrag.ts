// The OCR rectangle drawn by a drag on the page preview, in fractions of the preview.
import type { OcrRegion } from "../types/config";

export interface FractionPoint {
  x: number;
  y: number;
}

const clampUnit = (value: number) => Math.min(1, Math.max(0, value));

/** The rectangle between the drag's start and the pointer, whichever way the drag went. */
export function regionFromDrag(start: FractionPoint, pointer: FractionPoint): OcrRegion {
  const x = clampUnit(pointer.x);
  const y = clampUnit(pointer.y);
  return { x: Math.min(start.x, x), y: Math.min(start.y, y), w: Math.abs(x - start.x), h: Math.abs(y - start.y) };
}
