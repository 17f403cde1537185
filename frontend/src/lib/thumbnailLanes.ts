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
  | { kind: "opened" }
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
   * The file's bytes; the lanes take them over (the last lane the original, the others copies). The
   * workers start while they are read, so that they are ready when the bytes come.
   */
  data: Promise<Uint8Array>;
  /**
   * The page count and the number of lanes, once the file is known (they come before the bytes);
   * no lane answers false at once.
   */
  plan: Promise<{ pages: number; lanes: number }>;
  /** Lanes started at once, while the file is read; those beyond the plan's number are ended. */
  maxLanes: number;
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
 * Renders pages 1 to `pages` in `lanes` workers (as planned). Answers true when every page is
 * rendered, false when the plan has no lane or no lane could open the file in a worker (nothing was
 * rendered then: the caller renders on the page's thread). A page that fails ends the work with its
 * error.
 */
export function renderInLanes({
  data,
  plan,
  maxLanes,
  settings,
  urls,
  onImage,
  signal,
  makeWorker = newLane,
}: LaneWork): Promise<boolean> {
  return new Promise<boolean>((resolve, reject) => {
    let workers: Worker[] = [];
    let pages = 0;
    let next = 1;
    let done = 0;
    let unable = 0;
    let over = false;
    const finish = (settle: () => void) => {
      if (over) return;
      over = true;
      for (const worker of workers) worker.terminate();
      signal?.removeEventListener("abort", onAbort);
      settle();
    };
    const onAbort = () => finish(() => reject(signal?.reason));
    if (signal?.aborted) return onAbort();
    signal?.addEventListener("abort", onAbort);

    const ask = (worker: Worker) => {
      if (next > pages) return;
      const request: LaneRequest = { kind: "render", page: next++ };
      worker.postMessage(request);
    };
    const laneUnable = (why: string) => {
      console.warn("[thumbnail lane]", why);
      if (++unable === workers.length) finish(() => resolve(false));
    };
    for (let i = 0; i < maxLanes; i++) {
      let worker: Worker;
      try {
        worker = makeWorker();
      } catch {
        continue;
      }
      workers.push(worker);
      let opened = false;
      // A lane ended because the plan needs fewer has nothing more to say.
      const current = () => !over && workers.includes(worker);
      worker.addEventListener("message", ({ data: reply }: MessageEvent<LaneReply>) => {
        if (!current()) return;
        switch (reply?.kind) {
          case "opened":
            opened = true;
            for (let k = 0; k < AHEAD; k++) ask(worker);
            break;
          case "unable":
            laneUnable(reply.message);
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
        if (!opened) laneUnable(event.message || "the lane did not start");
        else finish(() => reject(new Error(event.message || "a thumbnail lane stopped")));
      });
    }
    if (workers.length === 0) return finish(() => resolve(false));
    const fail = (error: unknown) => finish(() => reject(error));
    plan.then(({ pages: count, lanes }) => {
      if (over) return;
      pages = count;
      if (pages === 0) return finish(() => resolve(true));
      if (lanes === 0) return finish(() => resolve(false));
      for (const worker of workers.slice(lanes)) worker.terminate();
      workers = workers.slice(0, lanes);
    }, fail);
    Promise.all([plan, data]).then(([, bytes]) => {
      if (over) return;
      workers.forEach((worker, i) => {
        const request: LaneRequest = {
          kind: "open",
          data: i < workers.length - 1 ? bytes.slice() : bytes,
          settings,
          urls,
        };
        worker.postMessage(request, [request.data.buffer]);
      });
    }, fail);
  });
}
