// Small page lists for the tests of the state units.
import type { PageEntry } from "../types/page";

export function makePages(count: number, sourceFile = "/d/set.pdf"): PageEntry[] {
  return Array.from({ length: count }, (_, pageIndex) => ({
    id: `${sourceFile}-${pageIndex}`,
    pageIndex,
    sourceFile,
    sourceFileName: sourceFile.split("/").pop() ?? sourceFile,
    thumbnailUrl: "",
    pageWidth: 595,
    pageHeight: 842,
    drawingNumber: null,
  }));
}

export const NO_KEYS = { shiftKey: false, ctrlKey: false, metaKey: false };
export const SHIFT = { ...NO_KEYS, shiftKey: true };
export const CTRL = { ...NO_KEYS, ctrlKey: true };
export const META = { ...NO_KEYS, metaKey: true };
