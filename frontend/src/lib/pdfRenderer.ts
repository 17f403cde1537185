// The PDF renderer (pdf.js, loaded on first use) and the operations the page renders with. The
// operations of one file share its bytes and its document, which the PDF document store keeps while
// the page shows the file. Pages are numbered from 0 here, from 1 in pdf.js.
import type { PDFDocumentProxy, PDFPageProxy } from "pdfjs-dist";
import { pdfDocumentStore, type OpenDocument } from "./pdfDocumentStore";
import { canvasSize, cappedScale, MAX_CANVAS_SIDE, THUMBNAIL_MAX_SIDE } from "./renderSize";
import { cropRect, type PixelRect } from "./cropRect";
import type { OcrRegion } from "../types/config";

type PdfJs = typeof import("pdfjs-dist");

export const NOT_INITIALISED = "PDF.jsが初期化されていません";

/** Where the build puts the renderer's worker and run-time data (see vite.config.ts). */
const WORKER_URL = "/pdf.worker.min.mjs";
const DOCUMENT_OPTIONS = {
  cMapUrl: "/cmaps/",
  cMapPacked: true,
  standardFontDataUrl: "/standard_fonts/",
  wasmUrl: "/wasm/",
};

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
  /** PNG data URL. */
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
  const renderer = loadedPdfJs();
  const open: OpenDocument<PDFDocumentProxy> = (data, password) =>
    renderer.getDocument({ ...DOCUMENT_OPTIONS, data, password });
  return password === undefined
    ? pdfDocumentStore.withDocument(path, open, run)
    : pdfDocumentStore.withPassword(path, password, open, run);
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

/** Gives a canvas's bitmap back at once; WebKit otherwise keeps it until the element is collected. */
export function releaseCanvas(canvas: HTMLCanvasElement) {
  canvas.width = 0;
  canvas.height = 0;
}

/** Encodes a canvas as PNG; rejects when the browser cannot. */
export function canvasToPngBlob(canvas: HTMLCanvasElement): Promise<Blob> {
  return new Promise((resolve, reject) =>
    canvas.toBlob((blob) => (blob ? resolve(blob) : reject(new Error("PNG encoding failed"))), "image/png"),
  );
}

function blobToDataUrl(blob: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(reader.result as string);
    reader.onerror = () => reject(reader.error ?? new Error("reading the image failed"));
    reader.readAsDataURL(blob);
  });
}

/** Encodes a canvas as a PNG data URL and releases it. */
export async function canvasToPngDataUrl(canvas: HTMLCanvasElement): Promise<string> {
  try {
    return await blobToDataUrl(await canvasToPngBlob(canvas));
  } finally {
    releaseCanvas(canvas);
  }
}

/** True when the password opens the PDF; the renderer's password error otherwise. */
export async function testPdfPassword(path: string, password: string): Promise<true> {
  await ensurePdfJs();
  return withPdfDocument(path, password, async (): Promise<true> => true);
}

/** Renders page `pageIndex` (from 0) at `scale`, within the canvas limits. */
export async function renderPage(path: string, pageIndex: number, scale: number): Promise<RenderResult> {
  loadedPdfJs();
  return withPdfDocument(path, undefined, async (document) => {
    const page = await document.getPage(pageIndex + 1);
    try {
      const { canvas, viewport } = await renderPageToCanvas(page, scale);
      return { canvas, viewport };
    } finally {
      page.cleanup();
    }
  });
}

/** Called after each page is done, with the number done and the page count. */
export type RenderProgress = (done: number, total: number) => void;

/**
 * Renders every page in order at `scale` (its longer side at most `maxSide` pixels) as a PNG image,
 * with its size at scale 1. Each canvas is encoded and released while the next page renders, so at
 * most two bitmaps exist at a time, however many pages the file has.
 */
export async function renderAllPages(
  path: string,
  scale: number,
  { onProgress, maxSide = THUMBNAIL_MAX_SIDE }: { onProgress?: RenderProgress; maxSide?: number } = {},
): Promise<PageImage[]> {
  loadedPdfJs();
  return withPdfDocument(path, undefined, async (document) => {
    const total = document.numPages;
    const encodings: Promise<PageImage>[] = [];
    let done = 0;
    onProgress?.(0, total);
    try {
      for (let number = 1; number <= total; number++) {
        const page = await document.getPage(number);
        let rendered;
        try {
          rendered = await renderPageToCanvas(page, scale, maxSide);
        } finally {
          page.cleanup();
        }
        const { canvas, viewport, realViewport } = rendered;
        encodings.push(
          canvasToPngDataUrl(canvas).then((url) => {
            onProgress?.(++done, total);
            return { url, viewport, realViewport };
          }),
        );
        // Wait for the encoding before the one before it, so two bitmaps at most are alive.
        if (encodings.length >= 2) await encodings[encodings.length - 2];
      }
      return await Promise.all(encodings);
    } catch (error) {
      // Encodings still running release their canvases themselves; their outcome no longer matters.
      for (const encoding of encodings) encoding.catch(() => {});
      throw error;
    }
  });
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
  const url = await canvasToPngDataUrl(canvas);
  return url.slice(url.indexOf(",") + 1);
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
