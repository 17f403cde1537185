// Images made from canvases: PNG for the OCR crops, JPEG for the preview's renders and the
// thumbnails, whose object URLs live as long as a list can show them. A thumbnail stays while any
// list names it: the page list, its undo and redo steps, the side panel. Once a list has named it
// and none does any more, its URL is revoked and the image's bytes go. Images that never reached a
// list are released by whoever made them.
import { THUMBNAIL_QUALITY, THUMBNAIL_TYPE } from "./renderSize";

/** Gives a canvas's bitmap back at once; WebKit otherwise keeps it until the element is collected. */
export function releaseCanvas(canvas: HTMLCanvasElement) {
  canvas.width = 0;
  canvas.height = 0;
}

/** Encodes a canvas as `type`; rejects when the browser cannot. */
function canvasToBlob(canvas: HTMLCanvasElement, type: string, quality?: number): Promise<Blob> {
  return new Promise((resolve, reject) =>
    canvas.toBlob((blob) => (blob ? resolve(blob) : reject(new Error(`${type} encoding failed`))), type, quality),
  );
}

/**
 * Encodes a preview render as JPEG at the thumbnails' quality; rejects when the browser cannot. A
 * sheet of several megapixels encodes in a fraction of a PNG's time, which the page's thread does
 * not spend in WebKit.
 */
export const canvasToPreviewBlob = (canvas: HTMLCanvasElement) =>
  canvasToBlob(canvas, THUMBNAIL_TYPE, THUMBNAIL_QUALITY);

/**
 * Encodes a canvas as PNG at once, releases it and answers the image in Base64 without the data-URL
 * prefix. For small canvases such as the OCR crops: toBlob encodes in the page thread's idle time,
 * which a page whose progress moves leaves little of.
 */
export function canvasToPngBase64(canvas: HTMLCanvasElement): string {
  try {
    const url = canvas.toDataURL("image/png");
    return url.slice(url.indexOf(",") + 1);
  } finally {
    releaseCanvas(canvas);
  }
}

/**
 * Encodes a canvas as a thumbnail (THUMBNAIL_TYPE), releases it and answers the image's object
 * URL, which the caller puts into a list (keepThumbnailsOf follows the lists) or gives back
 * (releaseThumbnails). A JPEG
 * of a 1600-pixel sheet is encoded several times faster than a PNG and is a fraction of its size;
 * behind an object URL its bytes are not copied into the entries as text.
 */
export async function canvasToThumbnailUrl(canvas: HTMLCanvasElement): Promise<string> {
  try {
    return URL.createObjectURL(await canvasToBlob(canvas, THUMBNAIL_TYPE, THUMBNAIL_QUALITY));
  } finally {
    releaseCanvas(canvas);
  }
}

/** Object URLs the lists named at the last sweep. */
let named = new Set<string>();

/** Releases thumbnails no list took over (a load that failed). */
export function releaseThumbnails(urls: Iterable<string>) {
  for (const url of urls) if (url.startsWith("blob:")) URL.revokeObjectURL(url);
}

/** Releases every thumbnail that the lists named before and none of `lists` names any more. */
export function keepThumbnailsOf(lists: Iterable<readonly { thumbnailUrl: string }[]>) {
  const now = new Set<string>();
  for (const list of lists) {
    for (const { thumbnailUrl } of list) if (thumbnailUrl.startsWith("blob:")) now.add(thumbnailUrl);
  }
  for (const url of named) if (!now.has(url)) URL.revokeObjectURL(url);
  named = now;
}
