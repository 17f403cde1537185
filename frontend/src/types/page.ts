// One page of the main list or of the side-panel list. Entries are values: a change builds a new
// entry and a new list, so earlier lists held by the undo history stay intact.
export interface PageEntry {
  id: string;
  /** 0-based page number in `sourceFile`. */
  pageIndex: number;
  sourceFile: string;
  sourceFileName: string;
  thumbnailUrl: string;
  pageWidth: number;
  pageHeight: number;
  drawingNumber: string | null;
  /** Degrees added by the user: 0, 90, 180 or 270; absent means 0. */
  rotation?: number;
  ocrRaw?: string;
  ocrConfidence?: number;
}

/** Modifier keys held during a click on a page. */
export interface ClickModifiers {
  shiftKey: boolean;
  ctrlKey: boolean;
  metaKey: boolean;
}

export type SelectionFocus = "main" | "side";
export type ViewMode = "grid" | "table";

/** One page of a file to write, as the native side's export and overwrite commands take it. */
export interface PageSource {
  file_path: string;
  page_index: number;
  rotation: number;
}
