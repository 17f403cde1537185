// How big a page is rendered. Drawing sheets are large (A1 is 1684 x 2384 pt, A0 2384 x 3370 pt),
// so the nominal scales alone would make canvases of tens of megapixels.

/** Scale of the thumbnails that the views and the OCR step show. */
export const THUMBNAIL_SCALE = 1.5;
/** Scale of the renders the preview shows. */
export const HI_RES_SCALE = 2;

const PREVIEW_MIN_SIDE = 2400;

/**
 * Longer side of the preview's renders in pixels: twice the screen's longer side, so the page stays
 * sharp when the preview fills the screen and when it is zoomed in twice. An A1 sheet at scale 2 is
 * 16 megapixels; fitted to a 1600 x 1000 screen it is 7, which renders and encodes in less than half
 * the time. Sheets up to A3 keep scale 2 on any screen.
 */
export function previewMaxSide(
  screen: { width: number; height: number } = globalThis.screen ?? { width: 1920, height: 1080 },
  pixelRatio = globalThis.devicePixelRatio || 1,
): number {
  return Math.max(PREVIEW_MIN_SIDE, Math.round(2 * Math.max(screen.width, screen.height) * pixelRatio));
}

/**
 * Longer side of a thumbnail in pixels: the size the cards show, not the largest place a page can be
 * shown. A card is 180 to about 360 CSS pixels wide at zoom 1 (its columns share the row's rest),
 * so 800 pixels stay sharp up to about zoom 2, and the table's rows show 40 pixels. An A1 thumbnail
 * is then 0.45 megapixels (1.8 MB as a bitmap) instead of 1.8 at 1600 pixels: rendered, copied,
 * encoded and decoded in a quarter of the time, and a 500-sheet set's images fit the memory the
 * browser has. A4 sheets come out at about scale 0.95.
 */
export const THUMBNAIL_MAX_SIDE = 800;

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
 * How many lanes render one file's thumbnails side by side: each a worker that parses, draws and
 * encodes its pages (thumbnailLanes.ts). A lane keeps more than its own core busy: its script engine
 * compiles the renderer's code and collects its garbage on threads of its own, and each lane warms
 * up on its own (its first A1 sheet takes about ten times as long as its tenth). With a lane on
 * every core but the page's, the lanes, those threads, the page and the shared document's worker
 * overran the cores: on 8 cores 7 lanes showed the first screenful 1.5 s later than 4, finished no
 * sooner and took 300 MB more. So a lane per two cores, at most 8.
 */
export function thumbnailLanes(cores = globalThis.navigator?.hardwareConcurrency ?? 2): number {
  return Math.max(1, Math.min(8, Math.floor(cores / 2)));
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

/**
 * Number of worker lanes for `pages` pages of a `bytes`-byte file. Each lane holds a copy of the
 * bytes beside the shared document's, so all of them share the copies' budget: 0 when not even one
 * copy fits, and the shared document renders the pages itself.
 */
export function workerLanesForThumbnails(pages: number, bytes: number, lanes = thumbnailLanes()): number {
  const byPages = Math.ceil(pages / PAGES_PER_LANE);
  const byBytes = Math.floor(EXTRA_DOCUMENTS_BYTES / Math.max(1, bytes));
  return Math.max(0, Math.min(lanes, byPages, byBytes));
}
