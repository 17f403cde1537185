// Facts about one page entry that several views show.
import type { PageEntry, PageSource } from "../types/page";

/** A page taken from another file than the open main PDF (inserted from the side panel). */
export const isAddedPage = (page: PageEntry, mainFilePath: string | null) =>
  mainFilePath !== null && page.sourceFile !== mainFilePath;

/** CSS aspect ratio of a page's image area; 3 : 4 when a size is missing. */
export function pageAspectRatio(page: Pick<PageEntry, "pageWidth" | "pageHeight">): string {
  const { pageWidth, pageHeight } = page;
  return pageWidth > 0 && pageHeight > 0 ? `${pageWidth} / ${pageHeight}` : "3 / 4";
}

/** The ids of `list` from one entry to the other, both included, in list order (a Shift range). */
export function idsBetween(list: readonly PageEntry[], fromId: string, toId: string): string[] | null {
  const from = list.findIndex((entry) => entry.id === fromId);
  const to = list.findIndex((entry) => entry.id === toId);
  if (from < 0 || to < 0) return null;
  return list.slice(Math.min(from, to), Math.max(from, to) + 1).map((entry) => entry.id);
}

/** Second caption line: "p.3 | set.pdf". */
export const pageCaption = (page: PageEntry) => `p.${page.pageIndex + 1} | ${page.sourceFileName}`;

export type ConfidenceLevel = "high" | "medium" | "low";

export function confidenceLevel(confidence: number): ConfidenceLevel {
  if (confidence > 0.8) return "high";
  if (confidence > 0.5) return "medium";
  return "low";
}

export const confidencePercent = (confidence: number) => `${Math.round(confidence * 100)}%`;

/** One page of a file to write, as the native side's export and overwrite take it. */
export const pageSourceOf = (page: PageEntry): PageSource => ({
  file_path: page.sourceFile,
  page_index: page.pageIndex,
  rotation: page.rotation ?? 0,
});
