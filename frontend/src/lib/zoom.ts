// Zoom of the grids (card width) and of the table's preview image.
export const ZOOM_MIN = 0.5;
export const ZOOM_MAX = 3;
export const ZOOM_STEP = 0.1;

/** Keeps a zoom within its range, at whole tenths so repeated steps never drift (0.30000000000000004). */
export function clampZoom(zoom: number): number {
  const bounded = Math.min(ZOOM_MAX, Math.max(ZOOM_MIN, zoom));
  return Math.round(bounded * 1000) / 1000;
}

export function stepZoom(zoom: number, steps: number): number {
  return clampZoom(Math.round((zoom + steps * ZOOM_STEP) * 10) / 10);
}

/** A wheel turn towards the user (positive delta) zooms out one step, away from the user in. */
export function wheelZoomSteps(deltaY: number): number {
  if (deltaY > 0) return -1;
  if (deltaY < 0) return 1;
  return 0;
}

export const zoomPercent = (zoom: number) => `${Math.round(zoom * 100)}%`;

export const canZoomOut = (zoom: number) => zoom > ZOOM_MIN;
export const canZoomIn = (zoom: number) => zoom < ZOOM_MAX;

/** Narrowest grid column (and the width of a dragged card) at a zoom, in whole pixels. */
export const gridColumnWidth = (zoom: number) => Math.round(180 * zoom);

/**
 * At most how many grid cards a window of `width` × `height` CSS pixels shows at a zoom: columns at
 * their narrowest, rows of landscape sheets (the lowest cards) with their captions and gaps.
 */
export function gridCardsPerScreen(zoom: number, width: number, height: number): number {
  const column = gridColumnWidth(zoom);
  return Math.ceil(width / (column + 16)) * Math.ceil(height / (column / 2 + 76));
}
