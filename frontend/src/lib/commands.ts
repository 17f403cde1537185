// Wrappers of the program's own commands that more than one place calls.
import { invoke } from "./ipc";
import type { AppConfig } from "../types/config";

export const getSortConfig = () => invoke<AppConfig>("get_sort_config");
export const saveSortConfig = (config: AppConfig) => invoke<null>("save_sort_config", { config });
