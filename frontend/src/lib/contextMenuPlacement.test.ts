import { describe, expect, it } from "vitest";
import { placeContextMenu } from "./contextMenuPlacement";

describe("placeContextMenu", () => {
  it.each([
    ["room to spare: at the pointer", 100, 120, 1200, 800, 100, 120],
    ["bottom right corner", 1199, 799, 1200, 800, 960, 500],
    ["near the right edge only", 1100, 50, 1200, 800, 960, 50],
    ["near the bottom only", 10, 700, 1200, 800, 10, 500],
    ["exactly at the limit", 960, 500, 1200, 800, 960, 500],
    ["window smaller than the menu", 150, 150, 200, 250, 0, 0],
  ])("%s", (_what, x, y, width, height, left, top) => {
    expect(placeContextMenu(x, y, width, height)).toEqual({ left, top });
  });
});
