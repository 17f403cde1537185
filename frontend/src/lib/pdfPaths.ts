// Paths of PDF files as the dialogs, drops and the start-up event hand them to the page.

/** The last component of a path (split at "\" and "/"); the whole path when that is empty. */
export function fileNameOf(path: string): string {
  const name = path.split(/[\\/]/).pop() ?? "";
  return name === "" ? path : name;
}

/** The folder a file lies in: the path before its last "/" ("/" itself at the root); null without one. */
export function folderOf(path: string): string | null {
  const cut = path.lastIndexOf("/");
  if (cut < 0) return null;
  return cut === 0 ? "/" : path.slice(0, cut);
}

/** A path the page opens as a PDF: it ends in ".pdf" in any case. */
export function isPdfPath(path: unknown): path is string {
  return typeof path === "string" && path.toLowerCase().endsWith(".pdf");
}

/** The file-drop event's payload: the dropped paths and where they were dropped. */
export interface FileDropPayload {
  paths?: unknown;
}

/** The one dropped file that is opened: the first PDF among the dropped paths, or null. */
export function pickDroppedPdf(payload: unknown): string | null {
  const paths = (payload as FileDropPayload | null)?.paths;
  if (!Array.isArray(paths)) return null;
  return paths.find(isPdfPath) ?? null;
}
