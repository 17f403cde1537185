// Where the OCR rectangle lies on a rendered page, in whole canvas pixels.
import type { OcrRegion } from "../types/config";

export interface PixelRect {
  left: number;
  top: number;
  width: number;
  height: number;
}

/**
 * Each value is floored on its own, so the width is floor(w·W), not the floored right edge minus the
 * floored left edge: a crop's size depends only on the rectangle's size and the page's.
 */
export function cropRect(region: OcrRegion, canvasWidth: number, canvasHeight: number): PixelRect {
  return {
    left: Math.floor(region.x * canvasWidth),
    top: Math.floor(region.y * canvasHeight),
    width: Math.max(0, Math.floor(region.w * canvasWidth)),
    height: Math.max(0, Math.floor(region.h * canvasHeight)),
  };
}
