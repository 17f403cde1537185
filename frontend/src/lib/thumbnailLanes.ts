// Thumbnail lanes in workers (thumbnailWorker.ts): each holds its own copy of the file's bytes and
// takes the next page not yet asked for, so the first pages come first and every lane stays busy.
// The page's thread hands out page numbers and receives encoded images; nothing is drawn on it.
import type { Size } from "./pdfRenderer";

/** What a lane renders with: the thumbnails' scale, longer side, image type and quality. */
export interface LaneSettings {
  scale: number;
  maxSide: number;
  type: string;
  quality: number;
}

/** Where the renderer's run-time data lies, as absolute addresses (a worker has no base document). */
export interface RendererUrls {
  cMapUrl: string;
  standardFontDataUrl: string;
  wasmUrl: string;
}

export type LaneRequest =
  { kind: "open"; data: Uint8Array; settings: LaneSettings; urls: RendererUrls } | { kind: "render"; page: number };

export type LaneReply =
  | { kind: "opened"; pages: number }
  | { kind: "unable"; message: string }
  | { kind: "page"; page: number; blob: Blob; viewport: Size; realViewport: Size }
  | { kind: "failed"; page: number; message: string };

/** A page's encoded image as a lane hands it back (page from 1). */
export interface LaneImage {
  page: number;
  blob: Blob;
  viewport: Size;
  realViewport: Size;
}

export interface LaneWork {
  /**
   * The file's bytes, once read; the lanes take them over (the last lane the original, the others
   * copies). Null when the lanes get none: they end, and nothing is rendered.
   */
  data: Promise<Uint8Array | null>;
  /** Lanes started at once, so that they load the renderer while the bytes are read. */
  lanes: number;
  /**
   * Lanes a file of `bytes` bytes and `pages` pages needs, asked once the bytes are read (`pages`
   * is Infinity then) and again once the first lane to open tells the page count; those beyond are
   * ended. All that were started, when left out.
   */
  lanesFor?: (pages: number, bytes: number) => number;
  settings: LaneSettings;
  urls: RendererUrls;
  onImage: (image: LaneImage) => void;
  /** Ends the work at once: every lane is terminated, the answer rejects with the signal's reason. */
  signal?: AbortSignal;
  /** Makes a lane; tests hand in their own. */
  makeWorker?: () => Worker;
}

/** Pages asked of a lane ahead, so that it starts the next page while its last image travels. */
const AHEAD = 2;

const newLane = () => new Worker(new URL("./thumbnailWorker.ts", import.meta.url), { type: "module" });

/**
 * Renders every page of the file in `lanes` workers, started at once; each opens its own copy of the
 * bytes as soon as they are read. Answers true when every page is rendered, false when no lane could
 * be started, was given bytes or could open the file (nothing was rendered then: the caller renders
 * on the page's thread). A page that fails, or bytes that cannot be read, end the work with the error.
 */
export function renderInLanes({
  data,
  lanes,
  lanesFor = () => lanes,
  settings,
  urls,
  onImage,
  signal,
  makeWorker = newLane,
}: LaneWork): Promise<boolean> {
  return new Promise<boolean>((resolve, reject) => {
    let workers: Worker[] = [];
    /** The size of the file, once read. */
    let bytes = 0;
    /** The page count, once the first lane has opened the file. */
    let pages: number | null = null;
    let next = 1;
    let done = 0;
    /** Lanes that could not open the file. */
    const unable = new Set<Worker>();
    let over = false;
    const finish = (settle: () => void) => {
      if (over) return;
      over = true;
      for (const worker of workers) worker.terminate();
      signal?.removeEventListener("abort", onAbort);
      settle();
    };
    const onAbort = () => finish(() => reject(signal?.reason));
    // Work that ends before the bytes come leaves their failure to the caller, who reads them too.
    data.catch(() => {});
    if (signal?.aborted) return onAbort();
    signal?.addEventListener("abort", onAbort);

    const ask = (worker: Worker) => {
      if (pages === null || next > pages) return;
      const request: LaneRequest = { kind: "render", page: next++ };
      worker.postMessage(request);
    };
    const laneUnable = (worker: Worker, why: string) => {
      console.warn("[thumbnail lane]", why);
      unable.add(worker);
      if (workers.every((lane) => unable.has(lane))) finish(() => resolve(false));
    };
    /** Ends every lane but those `kept`. */
    const keep = (kept: Worker[]) => {
      for (const worker of workers) if (!kept.includes(worker)) worker.terminate();
      workers = kept;
    };
    /**
     * The first lane open tells the page count: lanes beyond what the file needs end. The lanes kept
     * are the teller and those that may still open, never one that could not.
     */
    const learn = (count: number, teller: Worker) => {
      if (pages !== null) return;
      pages = count;
      if (pages === 0) return finish(() => resolve(true));
      const needed = Math.max(1, lanesFor(pages, bytes));
      keep([teller, ...workers.filter((lane) => lane !== teller && !unable.has(lane))].slice(0, needed));
    };
    for (let i = 0; i < lanes; i++) {
      let worker: Worker;
      try {
        worker = makeWorker();
      } catch {
        continue;
      }
      workers.push(worker);
      let opened = false;
      // A lane ended because the file needs fewer has nothing more to say.
      const current = () => !over && workers.includes(worker);
      worker.addEventListener("message", ({ data: reply }: MessageEvent<LaneReply>) => {
        if (!current()) return;
        switch (reply?.kind) {
          case "opened":
            opened = true;
            learn(reply.pages, worker);
            if (current()) for (let k = 0; k < AHEAD; k++) ask(worker);
            break;
          case "unable":
            laneUnable(worker, reply.message);
            break;
          case "page":
            onImage(reply);
            if (++done === pages) finish(() => resolve(true));
            else ask(worker);
            break;
          case "failed":
            finish(() => reject(new Error(reply.message)));
            break;
        }
      });
      worker.addEventListener("error", (event) => {
        event.preventDefault();
        if (!current()) return;
        // A lane that never opened leaves its pages to the others; one that dies mid-page ends the work.
        if (!opened) laneUnable(worker, event.message || "the lane did not start");
        else finish(() => reject(new Error(event.message || "a thumbnail lane stopped")));
      });
    }
    if (workers.length === 0) return finish(() => resolve(false));
    const give = (read: Uint8Array | null) => {
      if (over) return;
      if (read === null) return finish(() => resolve(false));
      bytes = read.length;
      // Lanes that could not start meanwhile are left out; the copies' budget may allow fewer.
      keep(workers.filter((lane) => !unable.has(lane)).slice(0, lanesFor(Infinity, bytes)));
      if (workers.length === 0) return finish(() => resolve(false));
      workers.forEach((worker, i) => {
        const request: LaneRequest = {
          kind: "open",
          data: i < workers.length - 1 ? read.slice() : read,
          settings,
          urls,
        };
        worker.postMessage(request, [request.data.buffer]);
      });
    };
    data.then(give).catch((error: unknown) => finish(() => reject(error)));
  });
}
