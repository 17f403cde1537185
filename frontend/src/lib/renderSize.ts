// How big a page is rendered. Drawing sheets are large (A1 is 1684 x 2384 pt, A0 2384 x 3370 pt),
// so the nominal scales alone would make canvases of tens of megapixels.

/** Scale of the thumbnails that the views and the OCR step show. */
export const THUMBNAIL_SCALE = 1.5;
/** Scale of the renders the preview shows. */
export const HI_RES_SCALE = 2;

/**
 * Longer side of a thumbnail in pixels. The largest places a thumbnail is shown are the grid at
 * zoom 3 (a card is at least 540 CSS pixels wide and, with one column, up to about 1080) and the
 * table's preview pane (60 % of the window width, at most 1536 pixels on a 2560-pixel screen).
 * 1600 pixels keeps both sharp while an A1 thumbnail costs 7 MB as a bitmap instead of 36 MB at
 * scale 1.5; A4 sheets keep their full scale-1.5 size, A3 sheets come out 10 % smaller.
 */
export const THUMBNAIL_MAX_SIDE = 1600;

/**
 * Limits of every canvas. Chromium refuses canvases beyond 32767 pixels a side or 268 million
 * pixels, WebKit beyond 268 million pixels, and both allocate the whole bitmap in memory (4 bytes
 * a pixel, without a GPU). 16 megapixels (64 MB) is the budget of one render: an A0 sheet at scale 2
 * (6740 x 4768) comes out at about 4870 x 3440, more than a 4K screen shows, and the renderer's own
 * default budget (32 megapixels) is never reached. The side limit only matters for long strips.
 */
export const MAX_CANVAS_SIDE = 16384;
export const MAX_CANVAS_AREA = 16_777_216;

/**
 * The scale to render a page of `width` x `height` (at scale 1) with: `scale`, lowered where needed
 * so that the longer side stays within `maxSide` and the area within MAX_CANVAS_AREA.
 */
export function cappedScale(width: number, height: number, scale: number, maxSide = MAX_CANVAS_SIDE): number {
  const longer = Math.max(width, height);
  if (!(longer > 0)) return scale;
  const bySide = Math.min(maxSide, MAX_CANVAS_SIDE) / longer;
  const byArea = Math.sqrt(MAX_CANVAS_AREA / (width * height));
  return Math.min(scale, bySide, byArea);
}

/** Whole pixels of a canvas for a viewport size (at least one pixel each way). */
export function canvasSize(width: number, height: number): { width: number; height: number } {
  return { width: Math.max(1, Math.floor(width)), height: Math.max(1, Math.floor(height)) };
}

/** Image type and quality of the thumbnails: white paper with fine dark lines stays clean at 0.92. */
export const THUMBNAIL_TYPE = "image/jpeg";
export const THUMBNAIL_QUALITY = 0.92;

/**
 * How many documents of one file render thumbnails side by side. Each has its own parsing worker
 * and its own rendering worker, so a lane keeps about two processor cores busy; the page's thread
 * only copies the finished frames and starts the encodings.
 */
export function thumbnailLanes(cores = globalThis.navigator?.hardwareConcurrency ?? 2): number {
  return Math.max(1, Math.min(4, Math.floor(cores / 2)));
}

/** Pages a lane should have before another document is worth its start-up. */
const PAGES_PER_LANE = 4;
/** Copies of the file's bytes that the extra documents may hold together. */
const EXTRA_DOCUMENTS_BYTES = 256 * 1024 * 1024;

/** Number of documents to render `pages` pages of a `bytes`-byte file with. */
export function documentsForThumbnails(pages: number, bytes: number, lanes = thumbnailLanes()): number {
  const byPages = Math.ceil(pages / PAGES_PER_LANE);
  const byBytes = 1 + Math.floor(EXTRA_DOCUMENTS_BYTES / Math.max(1, bytes));
  return Math.max(1, Math.min(lanes, byPages, byBytes));
}
