// The seven fields of the settings record that the application-settings tab edits.
import type { AppConfig } from "../types/config";
import { DEFAULT_EXPORT_TEMPLATE } from "./exportTemplate";

export type AppSettingsFields = Pick<
  AppConfig,
  | "export_template"
  | "backup_on_overwrite"
  | "auto_sort_after_ocr"
  | "default_view_mode"
  | "default_zoom_level"
  | "check_updates"
  | "password_on_save"
>;

/** Shown before a record arrives, and taken for fields a record lacks. */
export const settingsDefaults: AppSettingsFields = {
  export_template: DEFAULT_EXPORT_TEMPLATE,
  backup_on_overwrite: true,
  auto_sort_after_ocr: true,
  default_view_mode: "grid",
  default_zoom_level: 1,
  check_updates: true,
  password_on_save: false,
};

/** The tab's fields from a record; the two texts also fall back when they are empty. */
export function settingsFromConfig(config: Partial<AppConfig>): AppSettingsFields {
  return {
    export_template: config.export_template || settingsDefaults.export_template,
    backup_on_overwrite: config.backup_on_overwrite ?? settingsDefaults.backup_on_overwrite,
    auto_sort_after_ocr: config.auto_sort_after_ocr ?? settingsDefaults.auto_sort_after_ocr,
    default_view_mode: config.default_view_mode || settingsDefaults.default_view_mode,
    default_zoom_level: config.default_zoom_level ?? settingsDefaults.default_zoom_level,
    check_updates: config.check_updates ?? settingsDefaults.check_updates,
    password_on_save: config.password_on_save ?? settingsDefaults.password_on_save,
  };
}

export const MIN_DEFAULT_ZOOM = 0.5;
export const MAX_DEFAULT_ZOOM = 3;

/** The start-up zoom a typed text stands for: 1 for no number or 0, else clamped to 0.5..3. */
export function zoomFromField(text: string): number {
  const value = Number.parseFloat(text);
  const zoom = Number.isNaN(value) || value === 0 ? 1 : value;
  return Math.min(MAX_DEFAULT_ZOOM, Math.max(MIN_DEFAULT_ZOOM, zoom));
}
