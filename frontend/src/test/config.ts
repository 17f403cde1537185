// A settings record for tests, with the given rule labels.
import type { AppConfig } from "../types/config";

export function makeConfig(labels: string[] = []): AppConfig {
  return {
    sort_rules: labels.map((label, index) => ({
      prefix: `R${index}`,
      sub: null,
      suffix_filter: null,
      label,
      pattern: null,
    })),
    ocr_region: { x: 0.7, y: 0.85, w: 0.25, h: 0.1 },
    export_template: "{filename}_sorted",
    backup_on_overwrite: true,
    side_panel_width: 256,
    auto_sort_after_ocr: true,
    default_view_mode: "grid",
    default_zoom_level: 1,
    check_updates: true,
    password_on_save: false,
  };
}
