import { describe, expect, it } from "vitest";
import {
  canvasSize,
  cappedScale,
  documentsForThumbnails,
  HI_RES_SCALE,
  MAX_CANVAS_AREA,
  previewMaxSide,
  THUMBNAIL_MAX_SIDE,
  THUMBNAIL_SCALE,
  thumbnailLanes,
  workerLanesForThumbnails,
} from "./renderSize";

const A4 = [595, 842];
const A3 = [842, 1191];
const A1 = [1684, 2384];
const A0 = [2384, 3370];

function pixels([width, height]: number[], scale: number, maxSide?: number) {
  const s = cappedScale(width as number, height as number, scale, maxSide);
  return canvasSize((width as number) * s, (height as number) * s);
}

describe("cappedScale", () => {
  it.each([
    { name: "an A4 thumbnail is capped at 800 on its longer side", page: A4, want: { width: 565, height: 800 } },
    { name: "an A1 thumbnail is capped at 800 on its longer side", page: A1, want: { width: 565, height: 800 } },
    { name: "an A0 thumbnail is capped at 800 on its longer side", page: A0, want: { width: 565, height: 800 } },
    { name: "a landscape A1 sheet is capped on its width", page: [2384, 1684], want: { width: 800, height: 565 } },
    { name: "a small page keeps scale 1.5", page: [200, 300], want: { width: 300, height: 450 } },
  ])("$name", ({ page, want }) => {
    expect(pixels(page, THUMBNAIL_SCALE, THUMBNAIL_MAX_SIDE)).toEqual(want);
  });

  it.each([
    { name: "an A3 sheet at scale 2 renders in full", page: A3, want: { width: 1684, height: 2382 } },
    { name: "an A1 sheet at scale 2 fits the area budget in full", page: A1, want: { width: 3368, height: 4768 } },
    { name: "an A0 sheet at scale 2 is lowered to the area budget", page: A0, want: { width: 3445, height: 4869 } },
    { name: "a 200-inch strip is lowered to the side limit", page: [14400, 300], want: { width: 16384, height: 341 } },
  ])("$name", ({ page, want }) => {
    const size = pixels(page, HI_RES_SCALE);
    expect(size).toEqual(want);
    expect(size.width * size.height).toBeLessThanOrEqual(MAX_CANVAS_AREA);
  });

  it("leaves an empty page at the asked scale and its canvas one pixel", () => {
    expect(cappedScale(0, 0, 1.5)).toBe(1.5);
    expect(canvasSize(0, 0)).toEqual({ width: 1, height: 1 });
  });
});

describe("workerLanesForThumbnails", () => {
  const MB = 1024 * 1024;
  it.each([
    // pages, file size, lanes the machine allows, worker lanes
    [1, 1 * MB, 4, 1],
    [5, 1 * MB, 4, 2],
    [150, 24 * MB, 7, 7],
    [150, 24 * MB, 1, 1],
    [500, 80 * MB, 7, 3], // three copies of an 80 MB file fit the budget, four do not
    [500, 200 * MB, 4, 1],
    [500, 400 * MB, 4, 0], // not even one copy: the shared document renders
  ])("%i pages of %i bytes with %i lanes: %i worker lanes", (pages, bytes, lanes, workers) => {
    expect(workerLanesForThumbnails(pages, bytes, lanes)).toBe(workers);
  });
});

describe("documentsForThumbnails", () => {
  const MB = 1024 * 1024;
  it.each([
    // pages, file size, lanes the machine allows, documents
    [1, 1 * MB, 4, 1],
    [4, 1 * MB, 4, 1],
    [5, 1 * MB, 4, 2],
    [150, 24 * MB, 4, 4],
    [150, 24 * MB, 1, 1],
    [500, 200 * MB, 4, 2], // one more copy of a 200 MB file fits the budget, two do not
    [500, 400 * MB, 4, 1],
    [0, 0, 4, 1],
  ])("%i pages of %i bytes with %i lanes: %i documents", (pages, bytes, lanes, documents) => {
    expect(documentsForThumbnails(pages, bytes, lanes)).toBe(documents);
  });

  it("takes a lane per two processor cores, at least one and at most eight", () => {
    expect([1, 2, 3, 4, 8, 16, 32].map((cores) => thumbnailLanes(cores))).toEqual([1, 1, 1, 2, 4, 8, 8]);
  });
});

describe("previewMaxSide", () => {
  it.each([
    { name: "twice a 1600 x 1000 screen's longer side", screen: { width: 1600, height: 1000 }, ratio: 1, want: 3200 },
    { name: "in device pixels", screen: { width: 1600, height: 1000 }, ratio: 2, want: 6400 },
    { name: "at least 2400 pixels on a small screen", screen: { width: 800, height: 600 }, ratio: 1, want: 2400 },
  ])("$name", ({ screen, ratio, want }) => {
    expect(previewMaxSide(screen, ratio)).toBe(want);
  });
});
