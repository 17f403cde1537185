// The pieces of a full OCR run that do not need the renderer or the native side: which pages go
// into which batch, and what a result makes of a page entry.
import type { OcrResult } from "../types/ocr";
import type { PageEntry } from "../types/page";

/** The pages of one source file, read in one batch. */
export interface SourceFileGroup {
  sourceFile: string;
  /** Positions in the page list, in list order. */
  indices: number[];
  /** The entries' 0-based page numbers in `sourceFile`, parallel to `indices`. */
  pageIndices: number[];
}

/** Groups list positions by file, files in the order they first appear; a page listed twice is read twice. */
export function groupBySourceFile(pages: readonly PageEntry[]): SourceFileGroup[] {
  const groups = new Map<string, SourceFileGroup>();
  pages.forEach((page, index) => {
    let group = groups.get(page.sourceFile);
    if (!group) {
      group = { sourceFile: page.sourceFile, indices: [], pageIndices: [] };
      groups.set(page.sourceFile, group);
    }
    group.indices.push(index);
    group.pageIndices.push(page.pageIndex);
  });
  return [...groups.values()];
}

/** A new entry carrying the result; empty texts mean "not read", never an empty drawing number. */
export function withOcrResult(page: PageEntry, result: OcrResult): PageEntry {
  const { ocrRaw: _previousRaw, ...rest } = page;
  return {
    ...rest,
    drawingNumber: result.text === "" ? null : result.text,
    ...(result.raw === "" ? {} : { ocrRaw: result.raw }),
    ocrConfidence: result.confidence,
  };
}
