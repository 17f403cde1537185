import { describe, expect, it } from "vitest";
import { zoomAboutPointer } from "./previewZoom";

type Pair = [number, number];

describe("zoomAboutPointer", () => {
  it.each<[string, number, Pair, Pair, number, number, Pair]>([
    // [what, zoom, pan, pointer, deltaY, zoom', pan']
    ["wheel away zooms in about the centre", 1, [0, 0], [0, 0], -1, 1.1, [0, 0]],
    ["wheel towards the user zooms out", 2, [0, 0], [0, 0], 100, 1.8, [0, 0]],
    ["the point under the pointer stays", 1, [0, 0], [100, -50], -1, 1.1, [-10, 5]],
    ["with an existing pan", 2, [40, 20], [100, 0], -1, 2.2, [34, 22]],
    ["stops at 5", 4.9, [0, 0], [0, 0], -1, 5, [0, 0]],
    ["stays at 5", 5, [-30, 10], [50, 50], -1, 5, [-30, 10]],
    ["back to 1 re-centres", 1.05, [-30, 12], [200, 100], 3, 1, [0, 0]],
    ["stays at 1", 1, [0, 0], [200, 100], 3, 1, [0, 0]],
  ])("%s", (_what, zoom, [panX, panY], [px, py], deltaY, zoomAfter, [panXAfter, panYAfter]) => {
    const result = zoomAboutPointer(zoom, { x: panX, y: panY }, { x: px, y: py }, deltaY);
    expect(result.zoom).toBeCloseTo(zoomAfter, 10);
    expect(result.pan.x).toBeCloseTo(panXAfter, 10);
    expect(result.pan.y).toBeCloseTo(panYAfter, 10);
  });

  it("keeps the page point under the pointer fixed", () => {
    const before = { zoom: 2, pan: { x: 40, y: 20 } };
    const pointer = { x: 100, y: -60 };
    const after = zoomAboutPointer(before.zoom, before.pan, pointer, -1);
    const pagePoint = (state: typeof before) => ({
      x: (pointer.x - state.pan.x) / state.zoom,
      y: (pointer.y - state.pan.y) / state.zoom,
    });
    expect(pagePoint(after).x).toBeCloseTo(pagePoint(before).x, 10);
    expect(pagePoint(after).y).toBeCloseTo(pagePoint(before).y, 10);
  });
});
