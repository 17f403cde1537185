// Wrappers of the program's own commands, one line each, as the page sends them.
import { invoke, invokeBytes } from "./ipc";
import { folderOf } from "./pdfPaths";
import type { AppConfig } from "../types/config";
import type { PageSource } from "../types/page";
import type { OcrResult } from "../types/ocr";
import type { ConnectionDiagnosis } from "../types/update";

export const getSortConfig = () => invoke<AppConfig>("get_sort_config");
export const saveSortConfig = (config: AppConfig) => invoke<null>("save_sort_config", { config });
/** The proxy the system prescribes for the address, or null for a direct connection. */
export const resolveUpdateProxy = (url: string) => invoke<string | null>("resolve_update_proxy", { url });
/** Why the update manifest cannot be reached; never fails on its own account. */
export const diagnoseUpdateConnection = () => invoke<ConnectionDiagnosis>("diagnose_update_connection");

/** The file dialog with the PDF filter: the chosen path, or null when cancelled. */
export const openFileDialog = () => invoke<string | null>("open_file_dialog");
/** A PDF's bytes, from the native PDF cache when it holds the path. */
export const readPdfBytes = async (path: string) => new Uint8Array(await invokeBytes("read_pdf_bytes", { path }));
/**
 * The native side's page count of the bytes it would save a PDF's pages from (the cached ones when
 * it holds the path); refuses, with its own text, a file it cannot load.
 */
export const loadPdfNatively = (path: string) => invoke<number>("load_pdf", { path });

/**
 * Told which paths' bytes the native PDF cache has replaced or dropped (null: every path), so that
 * copies the page keeps of them follow. The wrappers below tell it, whoever calls them.
 */
export type PdfCacheChange = (paths: readonly string[] | null) => void;
const pdfCacheListeners = new Set<PdfCacheChange>();
export function onPdfCacheChange(listener: PdfCacheChange): () => void {
  pdfCacheListeners.add(listener);
  return () => void pdfCacheListeners.delete(listener);
}
function pdfCacheChanged(paths: readonly string[] | null) {
  for (const listener of pdfCacheListeners) listener(paths);
}

/** The decrypted bytes replace the protected ones under the same path. */
export const decryptPdfToCache = async (pdfPath: string, password: string) => {
  await invoke<null>("decrypt_pdf_to_cache", { pdfPath, password });
  pdfCacheChanged([pdfPath]);
  return null;
};
// Told even when the command fails: a copy dropped too many is read again, one kept too long would
// show bytes the native side no longer holds.
export const clearPdfCache = () => invoke<null>("clear_pdf_cache").finally(() => pdfCacheChanged(null));

// Saving (the native side writes, refreshes its PDF cache and encrypts in place).
/** The save dialog, started in `nextTo`'s folder when a file is given (else where GTK starts it). */
export const saveFileDialog = (defaultName: string, nextTo: string | null) =>
  invoke<string | null>("save_file_dialog", { defaultName, defaultFolder: nextTo === null ? null : folderOf(nextTo) });
export const exportPdf = (pageSources: PageSource[], outputPath: string) =>
  invoke<null>("export_pdf", { pageSources, outputPath });
export const overwritePdf = (originalPath: string, pageSources: PageSource[]) =>
  invoke<null>("overwrite_pdf", { originalPath, pageSources });
export const refreshPdfCache = (oldPath: string | null, newPath: string) =>
  invoke<null>("refresh_pdf_cache", { oldPath, newPath }).finally(() =>
    pdfCacheChanged(oldPath === null ? [newPath] : [oldPath, newPath]),
  );
export const encryptPdf = (pdfPath: string, password: string) => invoke<null>("encrypt_pdf", { pdfPath, password });

export const runOcr = (imageBase64: string) => invoke<OcrResult>("run_ocr", { imageBase64 });
export const runOcrBatch = (imagesBase64: string[]) => invoke<OcrResult[]>("run_ocr_batch", { imagesBase64 });

/** [page id, drawing number or null] pairs, as the rule queries take them. */
export type RuleQueryPages = [string, string | null][];
export const checkUnclassified = (pages: RuleQueryPages) => invoke<string[]>("check_unclassified", { pages });
export const getPageRuleMatches = (pages: RuleQueryPages) =>
  invoke<[string, number | null][]>("get_page_rule_matches", { pages });
/** Answers the list positions in their sorted order. */
export const sortPages = (pages: [number, string | null][]) => invoke<number[]>("sort_pages", { pages });

export const saveJsonDialog = (defaultName: string) => invoke<string | null>("save_json_dialog", { defaultName });
export const openJsonDialog = () => invoke<string | null>("open_json_dialog");
export const exportConfig = (path: string) => invoke<null>("export_config", { path });
export const importConfig = (path: string) => invoke<AppConfig>("import_config", { path });
