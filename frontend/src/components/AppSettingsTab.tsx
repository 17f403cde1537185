// The application settings: the save-name template, the switches and start-up defaults of the
// settings record, the usage-data consent, and the export and import of the whole settings file.
import { CircleHelp, Download, Upload } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { useLatest } from "../hooks/useLatest";
import { toast } from "sonner";
import { settingsDefaults, settingsFromConfig, zoomFromField } from "../lib/appSettings";
import type { AppSettingsFields } from "../lib/appSettings";
import { exportConfig, importConfig, openJsonDialog, saveJsonDialog } from "../lib/commands";
import { toErrorMessage } from "../lib/errorMessage";
import { DEFAULT_EXPORT_TEMPLATE, expandExportTemplate } from "../lib/exportTemplate";
import { hasTelemetryConsent, setTelemetryConsent } from "../lib/telemetry";
import type { AppConfig } from "../types/config";
import { SettingRow } from "./SettingRow";
import { Button } from "./ui/Button";
import { Switch } from "./ui/Switch";
import { Tooltip } from "./ui/Tooltip";

interface AppSettingsTabProps {
  config: AppConfig | null;
  onSave: (fields: Partial<AppConfig>) => unknown;
  onConfigImported: (config: AppConfig) => void;
}

const SAVE_DELAY_MS = 500;

const TEMPLATE_HELP = [
  ["{filename}", " → 元のファイル名"],
  ["{date}", " → 保存した日付"],
  ["{datetime}", " → 保存した日時"],
  ["{count}", " → ページ数"],
] as const;

type SwitchField = "backup_on_overwrite" | "password_on_save" | "auto_sort_after_ocr" | "check_updates";

export function AppSettingsTab({ config, onSave, onConfigImported }: AppSettingsTabProps) {
  const [fields, setFields] = useState<AppSettingsFields>(settingsDefaults);
  const [zoomText, setZoomText] = useState(String(settingsDefaults.default_zoom_level));
  const [consent, setConsent] = useState(hasTelemetryConsent);
  const ready = useRef(false);
  const pendingSave = useRef<ReturnType<typeof setTimeout> | null>(null);
  // A delayed save outlives the tab: closing the view within the delay still saves.
  const onSaveRef = useLatest(onSave);

  // Edits whose delayed save has not run yet. The record that an earlier save brings back does not
  // know them, and must not take them off the screen (nor out of the save still to come).
  const [unsent, setUnsent] = useState<Partial<AppSettingsFields>>({});
  // The fields as shown: a save sends them as they are when it runs, never as they were when it
  // was scheduled.
  const shown = useRef(fields);
  useEffect(() => {
    shown.current = fields;
  }, [fields]);

  // Every record that arrives (the first load, an import, a save's) replaces the fields but the
  // unsent edits; saves wait for it.
  const [copiedConfig, setCopiedConfig] = useState<AppConfig | null>(null);
  if (config !== null && config !== copiedConfig) {
    setCopiedConfig(config);
    const copied = { ...settingsFromConfig(config), ...unsent };
    setFields(copied);
    if (!("default_zoom_level" in unsent)) setZoomText(String(copied.default_zoom_level));
  }
  useEffect(() => {
    if (config !== null) ready.current = true;
  }, [config]);

  /** Saves every field; a delayed save still waiting is part of it and goes. */
  const send = (next: AppSettingsFields) => {
    if (pendingSave.current !== null) clearTimeout(pendingSave.current);
    pendingSave.current = null;
    setUnsent({});
    if (!ready.current) return;
    void onSaveRef.current(next);
  };

  const saveLater = () => {
    if (pendingSave.current !== null) clearTimeout(pendingSave.current);
    pendingSave.current = setTimeout(() => send(shown.current), SAVE_DELAY_MS);
  };

  const change = (patch: Partial<AppSettingsFields>, when: "now" | "later") => {
    const next = { ...shown.current, ...patch };
    shown.current = next;
    setFields(next);
    if (when === "now") {
      send(next);
    } else {
      setUnsent((edits) => ({ ...edits, ...patch }));
      saveLater();
    }
  };

  const toggleConsent = (on: boolean) => {
    setTelemetryConsent(on);
    setConsent(on);
    if (on) toast.success("データ収集を有効にしました");
    else toast.info("データ収集を無効にしました（蓄積データもクリアされました）");
  };

  const exportSettings = async () => {
    try {
      const path = await saveJsonDialog("mervane_config.json");
      if (path === null) return;
      await exportConfig(path);
      toast.success("設定をエクスポートしました");
    } catch (error) {
      toast.error(toErrorMessage(error, "エクスポートに失敗"));
    }
  };

  const importSettings = async () => {
    try {
      const path = await openJsonDialog();
      if (path === null) return;
      onConfigImported(await importConfig(path));
      toast.success("設定をインポートしました");
    } catch (error) {
      toast.error(toErrorMessage(error, "インポートに失敗"));
    }
  };

  const preview = expandExportTemplate(fields.export_template || DEFAULT_EXPORT_TEMPLATE, "example", 42, new Date());

  const switchRow = (field: SwitchField, heading: string, description: string) => (
    <SettingRow heading={heading} description={description}>
      {(id) => <Switch id={id} checked={fields[field]} onCheckedChange={(on) => change({ [field]: on }, "now")} />}
    </SettingRow>
  );

  return (
    <div className="mx-auto flex max-w-3xl flex-col divide-y divide-border">
      <SettingRow
        heading="エクスポートファイル名テンプレート"
        help={
          <Tooltip text={["自動で置き換わる文字", ...TEMPLATE_HELP.map(([key, meaning]) => key + meaning)].join("\n")}>
            <button type="button" aria-label="自動で置き換わる文字" className="text-muted-foreground">
              <CircleHelp className="size-4" />
            </button>
          </Tooltip>
        }
        description={
          <>
            プレビュー: <span className="font-mono">{preview}</span>
          </>
        }
        wide
      >
        {(id) => (
          <input
            id={id}
            className="h-9 w-72 rounded-md border border-border bg-background px-2 font-mono text-sm"
            placeholder={DEFAULT_EXPORT_TEMPLATE}
            value={fields.export_template}
            onChange={(event) => change({ export_template: event.target.value }, "later")}
          />
        )}
      </SettingRow>
      {switchRow("backup_on_overwrite", "上書き保存時にバックアップを作成", "元のファイルを .bak として保存します")}
      {switchRow(
        "password_on_save",
        "保存時にパスワードを設定",
        "PDFを保存する際にパスワード入力を求め、AES-256で暗号化します",
      )}
      {switchRow(
        "auto_sort_after_ocr",
        "OCR後に自動で並び替え",
        "全ページOCR実行後にソートルールに従って自動で並び替えます",
      )}
      <SettingRow heading="デフォルトの表示モード" description="アプリ起動時の表示方法">
        {() => (
          <div className="flex gap-1" role="group" aria-label="デフォルトの表示モード">
            {(
              [
                ["grid", "グリッド"],
                ["table", "テーブル"],
              ] as const
            ).map(([mode, label]) => (
              <Button
                key={mode}
                size="sm"
                variant={fields.default_view_mode === mode ? "default" : "outline"}
                aria-pressed={fields.default_view_mode === mode}
                onClick={() => change({ default_view_mode: mode }, "now")}
              >
                {label}
              </Button>
            ))}
          </div>
        )}
      </SettingRow>
      <SettingRow heading="デフォルトのズーム倍率" description="アプリ起動時のグリッド表示倍率">
        {(id) => (
          <div className="flex items-center gap-1">
            <input
              id={id}
              type="number"
              step={0.1}
              min={0.5}
              max={3}
              className="h-9 w-20 rounded-md border border-border bg-background px-2 text-sm"
              value={zoomText}
              onChange={(event) => {
                setZoomText(event.target.value);
                change({ default_zoom_level: zoomFromField(event.target.value) }, "later");
              }}
            />
            <span className="text-sm">x</span>
          </div>
        )}
      </SettingRow>
      {switchRow("check_updates", "アップデートの自動確認", "起動時に新しいバージョンがあるか確認します")}
      <SettingRow heading="利用状況データの送信" description="OCR精度・機能利用状況を送信し品質改善に協力します">
        {(id) => <Switch id={id} checked={consent} onCheckedChange={toggleConsent} />}
      </SettingRow>
      <SettingRow
        heading="設定ファイルの引き継ぎ"
        description="ソートルール・OCR領域・テンプレートなど、すべての設定をJSONファイルとして書き出し・読み込みできます。"
      >
        {() => (
          <div className="flex gap-2">
            <Button size="sm" variant="outline" onClick={() => void importSettings()}>
              <Upload />
              インポート
            </Button>
            <Button size="sm" variant="outline" onClick={() => void exportSettings()}>
              <Download />
              エクスポート
            </Button>
          </div>
        )}
      </SettingRow>
    </div>
  );
}
