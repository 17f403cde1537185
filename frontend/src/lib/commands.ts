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
