import { describe, expect, it } from "vitest";
import { makePages } from "../test/pages";
import {
  deselectAll,
  keepSelectionWithin,
  openPreviewOf,
  resetOcrStatus,
  resetSelection,
  selectPages,
  setOcrStatus,
  setQuickLookOpen,
  useWorkArea,
} from "./workAreaStore";

const pages = makePages(3);
const [a, b] = pages.map((page) => page.id) as [string, string];

describe("work area: the main preview follows the selection", () => {
  it.each<[string, () => void]>([
    ["deselecting all", deselectAll],
    ["resetting the selection (a file closed, a save)", resetSelection],
    ["the previewed page leaving the list (an undo)", () => keepSelectionWithin(pages.slice(1))],
  ])("closes once nothing is selected: %s", (_, emptySelection) => {
    openPreviewOf(a);
    expect(useWorkArea.getState().isQuickLookOpen).toBe(true);
    emptySelection();
    expect(useWorkArea.getState().isQuickLookOpen).toBe(false);
    // A later click selects without bringing the preview back.
    selectPages(new Set([b]));
    expect(useWorkArea.getState().isQuickLookOpen).toBe(false);
  });

  it("does not open without a selection, and stays open while a page is left", () => {
    setQuickLookOpen(true);
    expect(useWorkArea.getState().isQuickLookOpen).toBe(false);
    selectPages(new Set([a, b]));
    setQuickLookOpen(true);
    keepSelectionWithin(pages.slice(1));
    expect(useWorkArea.getState()).toMatchObject({ isQuickLookOpen: true, selectedPageIds: new Set([b]) });
  });
});

describe("work area: the OCR status", () => {
  it.each([
    ["done", "idle"],
    ["error", "idle"],
    ["running", "running"],
  ] as const)("a new file turns %s into %s", (before, after) => {
    setOcrStatus(before);
    resetOcrStatus();
    expect(useWorkArea.getState().ocrStatus).toBe(after);
  });
});
