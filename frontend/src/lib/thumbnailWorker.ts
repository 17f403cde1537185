// A thumbnail lane off the page's thread: it opens its own copy of a file's bytes and renders the
// pages it is asked for, one at a time, into an offscreen canvas, encodes each as a thumbnail and
// hands the encoded image back. Parsing, drawing and encoding all happen here, so the page's thread
// only turns the images into object URLs; a lane of a load that is stopped is simply terminated.
//
// The renderer's parsing side runs in this thread too (its "fake worker"): a lane already is a
// thread of its own, and a worker inside it would only pass the operator lists across once more.
import { getDocument, type PDFDocumentProxy } from "pdfjs-dist";
import "pdfjs-dist/build/pdf.worker.mjs";
import { canvasSize, cappedScale } from "./renderSize";
import type { LaneReply, LaneRequest } from "./thumbnailLanes";

/** Canvases as the renderer asks for them, offscreen: a worker has no document to make them in. */
class OffscreenCanvasFactory {
  create(width: number, height: number) {
    if (width <= 0 || height <= 0) throw new Error("Invalid canvas size");
    const canvas = new OffscreenCanvas(width, height);
    return { canvas, context: canvas.getContext("2d", { willReadFrequently: true }) };
  }
  reset(target: { canvas: OffscreenCanvas | null }, width: number, height: number) {
    if (!target.canvas) throw new Error("Canvas is not specified");
    target.canvas.width = width;
    target.canvas.height = height;
  }
  destroy(target: { canvas: OffscreenCanvas | null; context: unknown }) {
    if (target.canvas) target.canvas.width = target.canvas.height = 0;
    target.canvas = null;
    target.context = null;
  }
  getNoAlphaContext(canvas: OffscreenCanvas) {
    return canvas.getContext("2d", { alpha: false, willReadFrequently: true });
  }
}

/**
 * SVG filters (transfer functions, knockout groups) need a document; without one the renderer draws
 * those parts unfiltered, as it does where filters are not supported.
 */
class NoFilterFactory {
  addFilter() {
    return "none";
  }
  addHCMFilter() {
    return "none";
  }
  addAlphaFilter() {
    return "none";
  }
  addLuminosityFilter() {
    return "none";
  }
  addKnockoutFilter() {
    return "none";
  }
  addHighlightHCMFilter() {
    return "none";
  }
  addSelectionHCMFilter() {
    return "none";
  }
  addSelectionFilter() {
    return "none";
  }
  createSelectionStyle() {
    return null;
  }
  destroy() {}
}

const scope = self as unknown as {
  postMessage(message: LaneReply): void;
  addEventListener(type: "message", listener: (event: MessageEvent) => void): void;
};
const post = (message: LaneReply) => scope.postMessage(message);
const messageOf = (error: unknown) => (error instanceof Error ? error.message : String(error));

let opened: Promise<PDFDocumentProxy> | null = null;
let settings = { scale: 1, maxSide: 800, type: "image/jpeg", quality: 0.92 };
/** Pages are rendered one after another: the lane is one thread, and two bitmaps at most live at once. */
let queue: Promise<void> = Promise.resolve();

async function render(document: PDFDocumentProxy, number: number) {
  const page = await document.getPage(number);
  try {
    const unit = page.getViewport({ scale: 1 });
    const viewport = page.getViewport({
      scale: cappedScale(unit.width, unit.height, settings.scale, settings.maxSide),
    });
    const canvas = new OffscreenCanvas(1, 1);
    Object.assign(canvas, canvasSize(viewport.width, viewport.height));
    try {
      await page.render({ canvas: canvas as unknown as HTMLCanvasElement, viewport }).promise;
      const blob = await canvas.convertToBlob({ type: settings.type, quality: settings.quality });
      post({
        kind: "page",
        page: number,
        blob,
        viewport: { width: viewport.width, height: viewport.height },
        realViewport: { width: unit.width, height: unit.height },
      });
    } finally {
      canvas.width = canvas.height = 0;
    }
  } finally {
    page.cleanup();
  }
}

scope.addEventListener("message", ({ data }: MessageEvent) => {
  const request = data as LaneRequest;
  if (request?.kind === "open") {
    settings = request.settings;
    if (typeof OffscreenCanvas !== "function") {
      post({ kind: "unable", message: "no offscreen canvas in workers" });
      return;
    }
    opened = getDocument({
      data: request.data,
      ...request.urls,
      cMapPacked: true,
      // Without a document there are no font faces: glyphs are drawn as paths.
      disableFontFace: true,
      useSystemFonts: false,
      isOffscreenCanvasSupported: true,
      // The parsing side fetches the character maps and fonts itself (left to decide, the renderer
      // would look at a document's address).
      useWorkerFetch: true,
      // The shared document reports the file's warnings once; every lane would repeat them.
      verbosity: 0,
      CanvasFactory: OffscreenCanvasFactory,
      FilterFactory: NoFilterFactory,
    }).promise;
    opened.then(
      (document) => post({ kind: "opened", pages: document.numPages }),
      (error: unknown) => post({ kind: "unable", message: messageOf(error) }),
    );
  } else if (request?.kind === "render" && opened !== null) {
    const document = opened;
    const { page } = request;
    queue = queue.then(async () => {
      try {
        await render(await document, page);
      } catch (error) {
        post({ kind: "failed", page, message: messageOf(error) });
      }
    });
  }
});
