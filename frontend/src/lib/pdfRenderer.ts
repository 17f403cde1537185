// The PDF renderer (pdf.js, loaded on first use) and the operations the page renders with. The
// operations of one file share its bytes and its document, which the PDF document store keeps while
// the page shows the file. Pages are numbered from 0 here, from 1 in pdf.js.
import type { PDFDocumentProxy, PDFPageProxy } from "pdfjs-dist";
import { pdfDocumentStore, type OpenDocument } from "./pdfDocumentStore";
import {
  canvasSize,
  cappedScale,
  documentsForThumbnails,
  MAX_CANVAS_SIDE,
  THUMBNAIL_MAX_SIDE,
  THUMBNAIL_QUALITY,
  THUMBNAIL_TYPE,
  thumbnailLanes,
  workerLanesForThumbnails,
} from "./renderSize";
import { canvasToPngBase64, canvasToThumbnailUrl, releaseCanvas, releaseThumbnails } from "./canvasImages";
import { renderInLanes, type RendererUrls } from "./thumbnailLanes";
import { cropRect, type PixelRect } from "./cropRect";
import type { OcrRegion } from "../types/config";

type PdfJs = typeof import("pdfjs-dist");

export const NOT_INITIALISED = "PDF.jsが初期化されていません";

/**
 * Where the build puts the renderer's workers and run-time data (see vite.config.ts). A document
 * parses in its worker and draws into an offscreen canvas in its drawing worker, which hands the
 * finished frame to the page's canvas; where the browser cannot draw off the page's thread, pdf.js
 * draws on it.
 */
const WORKER_URL = "/pdf.worker.min.mjs";
const DRAWING_WORKER_URL = "/pdf.renderer.min.mjs";
const DOCUMENT_OPTIONS = {
  cMapUrl: "/cmaps/",
  cMapPacked: true,
  standardFontDataUrl: "/standard_fonts/",
  wasmUrl: "/wasm/",
};

/** DOCUMENT_OPTIONS' addresses made absolute, for documents opened in workers. */
const rendererUrls = (): RendererUrls => ({
  cMapUrl: new URL(DOCUMENT_OPTIONS.cMapUrl, location.href).href,
  standardFontDataUrl: new URL(DOCUMENT_OPTIONS.standardFontDataUrl, location.href).href,
  wasmUrl: new URL(DOCUMENT_OPTIONS.wasmUrl, location.href).href,
});

export interface Size {
  width: number;
  height: number;
}

/** A page rendered into a canvas; `viewport` is the canvas's size, the page's own rotation included. */
export interface RenderResult {
  canvas: HTMLCanvasElement;
  viewport: Size;
}

/** A page of `renderAllPages`: its image, the size it was drawn at and its size at scale 1. */
export interface PageImage {
  /** Object URL of the thumbnail image (canvasToThumbnailUrl). */
  url: string;
  viewport: Size;
  realViewport: Size;
}

let pdfjs: PdfJs | null = null;
let loading: Promise<void> | null = null;

/** Loads the renderer once and points it at its worker; later calls wait for the same load. */
export function ensurePdfJs(): Promise<void> {
  loading ??= import("pdfjs-dist").then(
    (module) => {
      module.GlobalWorkerOptions.workerSrc = WORKER_URL;
      module.GlobalWorkerOptions.rendererSrc = DRAWING_WORKER_URL;
      pdfjs = module;
    },
    (error: unknown) => {
      loading = null; // a later call tries again
      throw error;
    },
  );
  return loading;
}

function loadedPdfJs(): PdfJs {
  if (pdfjs === null) throw new Error(NOT_INITIALISED);
  return pdfjs;
}

/**
 * Hands `run` the document of the PDF at `path`, as the native side holds its bytes (decrypted once
 * a password opened it): without a password the document the file's other operations share, with
 * one a document of its own, released afterwards. The renderer's errors (its password error among
 * them) pass through.
 */
export async function withPdfDocument<T>(
  path: string,
  password: string | undefined,
  run: (document: PDFDocumentProxy) => Promise<T>,
): Promise<T> {
  const open = opener();
  return password === undefined
    ? pdfDocumentStore.withDocument(path, open, run)
    : pdfDocumentStore.withPassword(path, password, open, run);
}

/** Opens documents in the page's renderer, as the document store asks for them. */
function opener(): OpenDocument<PDFDocumentProxy> {
  const renderer = loadedPdfJs();
  return (data, password) => renderer.getDocument({ ...DOCUMENT_OPTIONS, data, password });
}

/**
 * Renders one page into a new canvas at `scale`, lowered where the canvas would exceed `maxSide`
 * or the area budget (renderSize.ts). The caller owns the canvas: release it with releaseCanvas.
 */
export async function renderPageToCanvas(page: PDFPageProxy, scale: number, maxSide = MAX_CANVAS_SIDE) {
  const unit = page.getViewport({ scale: 1 });
  const viewport = page.getViewport({ scale: cappedScale(unit.width, unit.height, scale, maxSide) });
  const canvas = document.createElement("canvas");
  Object.assign(canvas, canvasSize(viewport.width, viewport.height));
  try {
    await page.render({ canvas, viewport }).promise;
  } catch (error) {
    releaseCanvas(canvas);
    throw error;
  }
  const result: RenderResult & { realViewport: Size } = {
    canvas,
    viewport: { width: viewport.width, height: viewport.height },
    realViewport: { width: unit.width, height: unit.height },
  };
  return result;
}

/** True when the password opens the PDF; the renderer's password error otherwise. */
export async function testPdfPassword(path: string, password: string): Promise<true> {
  await ensurePdfJs();
  return withPdfDocument(path, password, async (): Promise<true> => true);
}

/** Renders page `pageIndex` (from 0) at `scale`, its longer side within `maxSide` and the canvas limits. */
export async function renderPage(
  path: string,
  pageIndex: number,
  scale: number,
  maxSide = MAX_CANVAS_SIDE,
): Promise<RenderResult> {
  loadedPdfJs();
  return withPdfDocument(path, undefined, async (document) => {
    const page = await document.getPage(pageIndex + 1);
    try {
      const { canvas, viewport } = await renderPageToCanvas(page, scale, maxSide);
      return { canvas, viewport };
    } finally {
      page.cleanup();
    }
  });
}

/** Called after each page is done, with the number done and the page count. */
export type RenderProgress = (done: number, total: number) => void;

/**
 * Opens `count` more documents of the file `document` was opened from, with the bytes its worker
 * holds (the native side is not asked again). Each one is handed to `onOpen` as soon as it opens;
 * the answer is the list of their loading tasks, to be destroyed when the work is done.
 */
async function openExtraDocuments(
  document: PDFDocumentProxy,
  count: number,
  onOpen: (extra: PDFDocumentProxy) => void,
): Promise<{ destroy(): Promise<void> }[]> {
  if (count <= 0) return [];
  const renderer = loadedPdfJs();
  const data = await document.getData();
  return Array.from({ length: count }, (_, i) => {
    // The renderer takes over the buffer it is given: each document gets a copy, the last the original.
    const task = renderer.getDocument({ ...DOCUMENT_OPTIONS, data: i < count - 1 ? data.slice() : data });
    task.promise.then(onOpen, () => {}); // a document that does not open leaves its pages to the others
    return task;
  });
}

/** Renders page `number` (from 1) within `maxSide` and encodes it as a thumbnail. */
async function renderThumbnail(document: PDFDocumentProxy, number: number, scale: number, maxSide: number) {
  const page = await document.getPage(number);
  let rendered;
  try {
    rendered = await renderPageToCanvas(page, scale, maxSide);
  } finally {
    page.cleanup();
  }
  const { canvas, viewport, realViewport } = rendered;
  return { encoded: canvasToThumbnailUrl(canvas), viewport, realViewport };
}

export interface RenderAllOptions {
  onProgress?: RenderProgress;
  /**
   * Every page's size at scale 1, in page order, once known and before any page is rendered; a
   * promise it answers is awaited, and its failure ends the render.
   */
  onSizes?: (sizes: Size[]) => void | Promise<void>;
  /** Each page's image as soon as it is encoded (page from 0). */
  onPage?: (pageIndex: number, image: PageImage) => void;
  maxSide?: number;
  /** Stops the render (a load closed or replaced): no page is started after it, lanes are ended. */
  signal?: AbortSignal;
}

/**
 * The size at scale 1 of every page, its own rotation included, in page order. Each page's parsed
 * resources are given back once its size is read; the page itself stays in the document's cache.
 */
async function pageSizes(document: PDFDocumentProxy): Promise<Size[]> {
  return Promise.all(
    Array.from({ length: document.numPages }, async (_, i) => {
      const page = await document.getPage(i + 1);
      const { width, height } = page.getViewport({ scale: 1 });
      page.cleanup();
      return { width, height };
    }),
  );
}

/**
 * Renders every page at `scale` (its longer side at most `maxSide` pixels) as a thumbnail, with its
 * size at scale 1, answered in page order. The pages are shared out among lanes that each hold a
 * copy of the file's bytes (workerLanesForThumbnails), each taking the next page not yet started, so
 * they render in parallel and the first pages come first. The lanes are workers that draw and
 * encode off the page's thread (thumbnailLanes.ts); they load the renderer while the bytes are read
 * and open their copies as soon as the bytes are there, while the shared document opens and the
 * pages are placed, so images may come before the sizes. Where the browser cannot draw in a worker,
 * the lanes are documents of the page's renderer. On failure or when stopped, every image made so
 * far is released.
 */
export async function renderAllPages(
  path: string,
  scale: number,
  { onProgress, onSizes, onPage, maxSide = THUMBNAIL_MAX_SIDE, signal }: RenderAllOptions = {},
): Promise<PageImage[]> {
  const open = opener();
  const images: (PageImage | undefined)[] = [];
  /** The page count, once the shared document has opened. */
  let total: number | null = null;
  let done = 0;
  const put = (pageIndex: number, image: PageImage) => {
    images[pageIndex] = image;
    onPage?.(pageIndex, image);
    done++;
    if (total !== null) onProgress?.(done, total);
  };
  // The lanes end with this render: when it fails, and when the caller stops it.
  const lanesStop = new AbortController();
  const stop = () => lanesStop.abort(signal?.reason);
  signal?.addEventListener("abort", stop);
  try {
    // A file whose copy does not fit the budget is not copied: the shared document renders it.
    const fits = (bytes: number) => workerLanesForThumbnails(Infinity, bytes) > 0;
    const fromDocument = async (document: PDFDocumentProxy) =>
      fits((await document.getDownloadInfo()).length) ? document.getData() : null;
    const lanes =
      typeof Worker === "function"
        ? renderInLanes({
            data: pdfDocumentStore.copyOfBytes(path, open, fromDocument, fits),
            lanes: thumbnailLanes(),
            lanesFor: workerLanesForThumbnails,
            settings: { scale, maxSide, type: THUMBNAIL_TYPE, quality: THUMBNAIL_QUALITY },
            urls: rendererUrls(),
            signal: lanesStop.signal,
            onImage: ({ page, blob, viewport, realViewport }) =>
              put(page - 1, { url: URL.createObjectURL(blob), viewport, realViewport }),
          })
        : Promise.resolve(false);
    lanes.catch(() => {}); // awaited below, unless the document or the sizes fail first
    return await pdfDocumentStore.withDocument(path, open, async (document) => {
      const count = document.numPages;
      if (onSizes) await onSizes(await pageSizes(document));
      signal?.throwIfAborted();
      total = count;
      onProgress?.(done, count);
      if (!(await lanes)) await renderInPage(document, scale, maxSide, put, signal);
      const rendered = Array.from({ length: count }, (_, i) => images[i]);
      if (rendered.some((image) => image === undefined)) throw new Error("a page was not rendered");
      return rendered as PageImage[];
    });
  } catch (error) {
    lanesStop.abort(error);
    releaseThumbnails(images.flatMap((image) => (image ? [image.url] : [])));
    throw error;
  } finally {
    signal?.removeEventListener("abort", stop);
  }
}

/**
 * renderAllPages on the page's thread: documents of the page's renderer as lanes, each with its own
 * parsing and drawing worker; each lane encodes a page while it renders the next, so two bitmaps
 * per lane exist at a time, however many pages the file has.
 */
async function renderInPage(
  document: PDFDocumentProxy,
  scale: number,
  maxSide: number,
  put: (pageIndex: number, image: PageImage) => void,
  signal: AbortSignal | undefined,
) {
  const total = document.numPages;
  let next = 1;
  let failure = null as { error: unknown } | null;
  const stopped = () => failure !== null || signal?.aborted === true;

  const lane = async (laneDocument: PDFDocumentProxy) => {
    let encoding: Promise<unknown> = Promise.resolve();
    try {
      while (!stopped() && next <= total) {
        const number = next++;
        const { encoded, viewport, realViewport } = await renderThumbnail(laneDocument, number, scale, maxSide);
        await encoding; // the previous page's image, so that two bitmaps at most are alive
        encoding = encoded.then((url) => put(number - 1, { url, viewport, realViewport }));
        encoding.catch(() => {}); // awaited below
      }
      await encoding;
    } catch (error) {
      failure ??= { error };
      await encoding.catch(() => {});
    }
  };

  const lanes: Promise<void>[] = [lane(document)];
  const extras = await document
    .getDownloadInfo()
    .then(({ length }) =>
      openExtraDocuments(document, documentsForThumbnails(total, length) - 1, (extra) => {
        if (!stopped() && next <= total) lanes.push(lane(extra));
      }),
    )
    .catch(() => []); // without copies of the bytes the shared document renders every page
  // Lanes join while others run (they never reject): wait until none has joined meanwhile.
  for (let waited = 0; waited < lanes.length;) {
    const count = lanes.length;
    await Promise.all(lanes);
    waited = count;
  }
  await Promise.all(extras.map((task) => task.destroy().catch(() => {})));
  signal?.throwIfAborted();
  if (failure !== null) throw failure.error;
}

/** Called after each crop is made, with the number made so far. */
export type CropProgress = (done: number) => void;

/**
 * Cuts the OCR rectangle out of each listed page (from 0), rendered at `scale` in the page's own
 * orientation, and answers the crops as PNG images in Base64 without the data-URL prefix, in list
 * order. A rectangle narrower or lower than one pixel gives an empty text.
 */
export async function renderRegionCrops(
  path: string,
  pageIndices: readonly number[],
  region: OcrRegion,
  scale = 3,
  onCropped?: CropProgress,
): Promise<string[]> {
  loadedPdfJs();
  return withPdfDocument(path, undefined, async (document) => {
    const crops: string[] = [];
    for (const pageIndex of pageIndices) {
      const page = await document.getPage(pageIndex + 1);
      try {
        crops.push(await renderCrop(page, region, scale));
      } finally {
        page.cleanup();
      }
      onCropped?.(crops.length);
    }
    return crops;
  });
}

/**
 * Renders only the rectangle: the page's transform at `scale`, shifted by the rectangle's corner,
 * into a canvas of the rectangle's size. Its pixels are those a cut of the whole page rendered at
 * `scale` would give, without the whole page's canvas (an A0 sheet at scale 3 is 72 megapixels,
 * beyond what a canvas may hold). Only a rectangle that itself exceeds the canvas budget is
 * rendered at a lower scale.
 */
async function renderCrop(page: PDFPageProxy, region: OcrRegion, scale: number): Promise<string> {
  let viewport = page.getViewport({ scale });
  let rect = cropRect(region, Math.floor(viewport.width), Math.floor(viewport.height));
  const fitted = cappedScale(rect.width, rect.height, 1);
  if (fitted < 1) {
    viewport = page.getViewport({ scale: scale * fitted });
    rect = cropRect(region, Math.floor(viewport.width), Math.floor(viewport.height));
  }
  if (rect.width === 0 || rect.height === 0) return "";
  const canvas = document.createElement("canvas");
  canvas.width = rect.width;
  canvas.height = rect.height;
  // The renderer would make its own context opaque, where nothing can be cleared back to transparent.
  const context = canvas.getContext("2d");
  if (!context) throw new Error("canvas without a 2D context");
  try {
    const shift = [1, 0, 0, 1, -rect.left, -rect.top];
    await page.render({ canvas: null, canvasContext: context, viewport, transform: shift }).promise;
    clearBeyondPage(context, rect, Math.floor(viewport.width), Math.floor(viewport.height));
  } catch (error) {
    releaseCanvas(canvas);
    throw error;
  }
  return canvasToPngBase64(canvas);
}

/**
 * A whole-page canvas ends at the page's whole-pixel size, so a cut of it leaves transparent what
 * lies before the page's corner or beyond that size; the renderer has painted its white background
 * over the whole crop, so those parts are cleared again.
 */
function clearBeyondPage(context: CanvasRenderingContext2D, rect: PixelRect, pageWidth: number, pageHeight: number) {
  const right = pageWidth - rect.left;
  const bottom = pageHeight - rect.top;
  if (rect.left < 0) context.clearRect(0, 0, -rect.left, rect.height);
  if (right < rect.width) context.clearRect(Math.max(0, right), 0, rect.width, rect.height);
  if (rect.top < 0) context.clearRect(0, 0, rect.width, -rect.top);
  if (bottom < rect.height) context.clearRect(0, Math.max(0, bottom), rect.width, rect.height);
}
