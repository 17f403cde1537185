// Zoom of the page preview: a wheel step scales by a tenth of the current zoom, and the point under
// the pointer stays where it is.

export const MIN_PREVIEW_ZOOM = 1;
export const MAX_PREVIEW_ZOOM = 5;

export interface Point {
  x: number;
  y: number;
}

/**
 * `pointer` is the pointer's offset from the viewer's centre. The box is moved by `pan` and then
 * scaled about its centre, so a point p of the viewer shows (p − pan) / zoom of the page; keeping
 * that fixed across the change gives the new pan.
 */
export function zoomAboutPointer(zoom: number, pan: Point, pointer: Point, deltaY: number) {
  const step = deltaY > 0 ? -0.1 : 0.1;
  const next = Math.min(MAX_PREVIEW_ZOOM, Math.max(MIN_PREVIEW_ZOOM, zoom + step * zoom));
  if (next === MIN_PREVIEW_ZOOM) return { zoom: next, pan: { x: 0, y: 0 } };
  const k = next / zoom;
  return { zoom: next, pan: { x: pointer.x - (pointer.x - pan.x) * k, y: pointer.y - (pointer.y - pan.y) * k } };
}
