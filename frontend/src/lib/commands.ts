// Wrappers of the program's own commands that more than one place calls.
import { invoke } from "./ipc";
import type { AppConfig } from "../types/config";
import type { ConnectionDiagnosis } from "../types/update";

export const getSortConfig = () => invoke<AppConfig>("get_sort_config");
export const saveSortConfig = (config: AppConfig) => invoke<null>("save_sort_config", { config });
/** The proxy the system prescribes for the address, or null for a direct connection. */
export const resolveUpdateProxy = (url: string) => invoke<string | null>("resolve_update_proxy", { url });
/** Why the update manifest cannot be reached; never fails on its own account. */
export const diagnoseUpdateConnection = () => invoke<ConnectionDiagnosis>("diagnose_update_connection");

/** The file dialog with the PDF filter: the chosen path, or null when cancelled. */
export const openFileDialog = () => invoke<string | null>("open_file_dialog");
/** A PDF's bytes as standard Base64, from the native PDF cache when it holds the path. */
export const readPdfBase64 = (path: string) => invoke<string>("read_pdf_base64", { path });
export const decryptPdfToCache = (pdfPath: string, password: string) =>
  invoke<null>("decrypt_pdf_to_cache", { pdfPath, password });
export const clearPdfCache = () => invoke<null>("clear_pdf_cache");
