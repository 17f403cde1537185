import type { ClientRect, Collision, CollisionDetection, DroppableContainer } from "@dnd-kit/core";
import { describe, expect, it } from "vitest";
import { makePages } from "../test/pages";
import type { PageEntry } from "../types/page";
import {
  clampSidePanelWidth,
  insertionIndexFor,
  insertionMessage,
  makeInsertedCopies,
  reorderPages,
  sidePanelCollisionDetection,
  sidePanelDragPages,
} from "./pageDragAndDrop";

// Entries "1".."4" (ids are the page numbers, for readable tables).
const pages: PageEntry[] = makePages(4).map((page, i) => ({ ...page, id: String(i + 1) }));
const order = (list: PageEntry[] | null) => list?.map((page) => page.id).join(", ") ?? null;

describe("reorderPages", () => {
  it.each<[string, string, string, string[], string | null]>([
    ["selection moves before an unselected target", "4", "1", ["2", "4"], "2, 4, 1, 3"],
    ["a selected target sends the selection to the end", "4", "2", ["2", "4"], "1, 3, 2, 4"],
    ["selection in list order, whichever was dragged", "2", "1", ["4", "2"], "2, 4, 1, 3"],
    ["selection dropped on the side panel goes to the end", "2", "side-panel-drop-zone", ["1", "2"], "3, 4, 1, 2"],
    ["a single entry moved forward lands after the target", "1", "3", [], "2, 3, 1, 4"],
    ["a single entry moved back lands before the target", "4", "2", [], "1, 4, 2, 3"],
    ["an unselected entry moves alone while others are selected", "3", "1", ["2", "4"], "3, 1, 2, 4"],
    ["a lone selected entry moves alone", "1", "4", ["1"], "2, 3, 4, 1"],
    ["a single entry over a target that is not an entry", "1", "side-panel-drop-zone", [], null],
    ["a drop on itself", "2", "2", ["2", "4"], null],
  ])("%s: %s onto %s with %j selected gives %s", (_, active, over, selected, expected) => {
    expect(order(reorderPages(pages, active, over, new Set(selected)))).toBe(expected);
  });

  it("leaves the given list alone", () => {
    const before = [...pages];
    reorderPages(pages, "4", "1", new Set());
    expect(pages).toEqual(before);
  });
});

describe("insertion", () => {
  it.each<[string | null, number | null]>([
    ["3", 2],
    ["main-grid-end", 4],
    ["side-panel-drop-zone", null],
    ["gone", null],
    [null, null],
  ])("over %s inserts at %s", (over, index) => expect(insertionIndexFor(pages, over)).toBe(index));

  it("with a search hiding entries, the index is the hovered entry's place in the whole list", () => {
    const shown = pages.filter((page) => page.id !== "2");
    const hovered = (shown[1] as PageEntry).id; // "3", second card on screen
    expect(insertionIndexFor(pages, hovered)).toBe(2);
  });

  it("copies keep every field but the id, named by time, batch position and page", () => {
    const side = makePages(3, "/d/extra.pdf").map((page) => ({ ...page, id: `add-${page.id}`, rotation: 90 }));
    const copies = makeInsertedCopies([side[2] as PageEntry, side[0] as PageEntry], 1700000000123);
    expect(copies.map((copy) => copy.id)).toEqual(["inserted-1700000000123-0-2", "inserted-1700000000123-1-0"]);
    expect(copies[0]).toEqual({ ...side[2], id: "inserted-1700000000123-0-2" });
  });

  it.each([
    [1, 0, "ページを位置 1 に挿入しました"],
    [2, 4, "2 ページを位置 5 に挿入しました"],
  ])("%i pages at index %i: %s", (count, index, text) => expect(insertionMessage(count, index)).toBe(text));

  it.each<[string, string[], string[]]>([
    ["dragged entry among several selected: the selection in panel order", ["c", "a"], ["a", "c"]],
    ["dragged entry selected alone", ["c"], ["c"]],
    ["dragged entry not selected while two others are", ["a", "b"], ["c"]],
  ])("side-panel payload: %s", (_, selected, expected) => {
    const side = makePages(3).map((page, i) => ({ ...page, id: "abc"[i] as string }));
    const dragged = side[2] as PageEntry;
    expect(sidePanelDragPages(dragged, side, new Set(selected)).map((page) => page.id)).toEqual(expected);
  });
});

describe("sidePanelCollisionDetection", () => {
  const rect = (left: number, top: number, width: number, height: number): ClientRect => ({
    left,
    top,
    width,
    height,
    right: left + width,
    bottom: top + height,
  });
  // Two cards side by side, the end zone under them, the side panel on the right.
  const rects = new Map<string, ClientRect>([
    ["card-1", rect(0, 0, 100, 100)],
    ["card-2", rect(100, 0, 100, 100)],
    ["main-grid-end", rect(0, 100, 200, 100)],
    ["side-panel-drop-zone", rect(300, 0, 200, 400)],
    ["nested-in-panel", rect(300, 0, 200, 100)],
  ]);
  const detect = (x: number | null, y = 0, collisionRect = rect(150, 250, 10, 10)) => {
    const args = {
      active: { id: "side-x" },
      collisionRect,
      droppableRects: rects,
      droppableContainers: [...rects.keys()].map((id) => ({ id }) as DroppableContainer),
      pointerCoordinates: x === null ? null : { x, y },
    } as unknown as Parameters<CollisionDetection>[0];
    return sidePanelCollisionDetection(args).map((collision: Collision) => collision.id);
  };

  it.each<[string, number | null, number, string[]]>([
    ["pointer inside a card", 30, 40, ["card-1"]],
    ["edges count: nearer corners first", 100, 50, ["card-1", "card-2"]],
    ["the side panel wins over anything under the pointer", 350, 50, ["side-panel-drop-zone"]],
    ["over no target: closest centre of the dragged rectangle", 250, 350, ["main-grid-end", "card-2", "card-1"]],
  ])("%s", (_, x, y, expected) => {
    expect(detect(x, y).slice(0, expected.length)).toEqual(expected);
  });

  it("ranks the pointer's targets by the mean distance to their corners", () => {
    // Pointer at (100, 99): on card-2's left edge near its bottom, on card-1's right edge likewise;
    // equal means, so both stay, and the end zone (below) is not under the pointer.
    expect(detect(100, 99).sort()).toEqual(["card-1", "card-2"]);
    expect(detect(90, 10)).toEqual(["card-1"]);
  });

  it.each([
    [100, 160],
    [160, 160],
    [300, 300],
    [480, 480],
    [900, 480],
  ])("width %i is kept as %i", (width, expected) => expect(clampSidePanelWidth(width)).toBe(expected));
});
