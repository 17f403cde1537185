import { describe, expect, it } from "vitest";
import { canZoomIn, canZoomOut, clampZoom, gridColumnWidth, stepZoom, wheelZoomSteps, zoomPercent } from "./zoom";

describe("zoom", () => {
  it("stays within 0.5 and 3 however many steps are taken, on whole tenths", () => {
    let zoom = 1;
    const seen: number[] = [];
    for (let i = 0; i < 40; i++) seen.push((zoom = stepZoom(zoom, 1)));
    expect(zoom).toBe(3);
    for (let i = 0; i < 40; i++) seen.push((zoom = stepZoom(zoom, -1)));
    expect(zoom).toBe(0.5);
    expect(seen.every((value) => value >= 0.5 && value <= 3 && value === Number(value.toFixed(1)))).toBe(true);
    expect(seen).toContain(0.7);
    expect(seen).toContain(2.3);
  });

  it.each([
    [1, 1, 1.1],
    [0.3, 1, 0.5], // an unclamped setting comes back into range on the next step
    [5, -1, 3],
    [0.5, -1, 0.5],
    [1.25, 1, 1.4], // values off the tenths land on one
  ])("%s stepped by %s gives %s", (zoom, steps, expected) => {
    expect(stepZoom(zoom, steps)).toBe(expected);
  });

  it.each([
    [0.1 + 0.2, 0.5],
    [7, 3],
    [1.7000000000000002, 1.7],
  ])("clampZoom(%s) = %s", (zoom, expected) => expect(clampZoom(zoom)).toBe(expected));

  it.each([
    [100, -1],
    [-3, 1],
    [0, 0],
  ])("wheel delta %s gives %s steps", (delta, steps) => expect(wheelZoomSteps(delta)).toBe(steps));

  it("percent, limits and column width", () => {
    expect([zoomPercent(1.1), zoomPercent(0.5), zoomPercent(1.234)]).toEqual(["110%", "50%", "123%"]);
    expect([canZoomOut(0.5), canZoomOut(0.6), canZoomIn(3), canZoomIn(2.9)]).toEqual([false, true, false, true]);
    expect([gridColumnWidth(1), gridColumnWidth(1.1), gridColumnWidth(0.55)]).toEqual([180, 198, 99]);
  });
});
