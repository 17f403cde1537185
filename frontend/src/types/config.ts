// The settings record as the native side answers and stores it.
export interface SortRule {
  prefix: string;
  sub: string | null;
  suffix_filter: string | null;
  label: string;
  pattern: string | null;
}

export interface OcrRegion {
  x: number;
  y: number;
  w: number;
  h: number;
}

export interface AppConfig {
  sort_rules: SortRule[];
  ocr_region: OcrRegion;
  export_template: string;
  backup_on_overwrite: boolean;
  side_panel_width: number;
  auto_sort_after_ocr: boolean;
  default_view_mode: string;
  default_zoom_level: number;
  check_updates: boolean;
  password_on_save: boolean;
}
