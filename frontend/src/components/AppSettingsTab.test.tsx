import { act, fireEvent, render, screen } from "@testing-library/react";
import { toast } from "sonner";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { exportConfig, importConfig, openJsonDialog, saveJsonDialog } from "../lib/commands";
import type { AppConfig } from "../types/config";
import { AppSettingsTab } from "./AppSettingsTab";
import { TooltipProvider } from "./ui/Tooltip";

vi.mock("sonner", () => ({ toast: { success: vi.fn(), error: vi.fn(), info: vi.fn() } }));
vi.mock("../lib/commands", () => ({
  saveJsonDialog: vi.fn(),
  exportConfig: vi.fn(),
  openJsonDialog: vi.fn(),
  importConfig: vi.fn(),
}));

const record = {
  export_template: "{filename}_sorted",
  backup_on_overwrite: true,
  auto_sort_after_ocr: true,
  default_view_mode: "grid",
  default_zoom_level: 1,
  check_updates: true,
  password_on_save: false,
} as AppConfig;

function renderTab(config: AppConfig | null = record) {
  const onSave = vi.fn();
  const onConfigImported = vi.fn();
  const view = render(
    <TooltipProvider>
      <AppSettingsTab config={config} onSave={onSave} onConfigImported={onConfigImported} />
    </TooltipProvider>,
  );
  return { ...view, onSave, onConfigImported };
}

const zoomField = () => screen.getByLabelText("デフォルトのズーム倍率");
const templateField = () => screen.getByLabelText("エクスポートファイル名テンプレート");

beforeEach(() => {
  vi.clearAllMocks();
  vi.useFakeTimers();
});
afterEach(() => vi.useRealTimers());

describe("AppSettingsTab", () => {
  it.each([
    ["5", 3],
    ["0", 1],
    ["0.2", 0.5],
  ])("typing %s into the zoom field saves %d, 500 ms after the last keystroke", (text, saved) => {
    const { onSave } = renderTab();
    fireEvent.change(zoomField(), { target: { value: "2" } });
    act(() => vi.advanceTimersByTime(300));
    fireEvent.change(zoomField(), { target: { value: text } });
    act(() => vi.advanceTimersByTime(499));
    expect(onSave).not.toHaveBeenCalled();
    act(() => vi.advanceTimersByTime(1));
    expect(onSave).toHaveBeenCalledTimes(1);
    expect(onSave).toHaveBeenCalledWith({ ...record, default_zoom_level: saved });
  });

  it("switches save at once, each save carrying all seven fields", () => {
    const { onSave } = renderTab();
    fireEvent.click(screen.getByRole("switch", { name: "上書き保存時にバックアップを作成" }));
    fireEvent.click(screen.getByRole("switch", { name: "アップデートの自動確認" }));
    fireEvent.click(screen.getByRole("button", { name: "テーブル" }));
    expect(onSave.mock.calls.map(([fields]) => fields)).toEqual([
      { ...record, backup_on_overwrite: false },
      { ...record, backup_on_overwrite: false, check_updates: false },
      { ...record, backup_on_overwrite: false, check_updates: false, default_view_mode: "table" },
    ]);
  });

  it("an emptied template is saved empty and the preview shows the default name; a delayed save outlives the tab", () => {
    const { onSave, unmount } = renderTab();
    expect(screen.getByText("example_sorted.pdf")).toBeTruthy();
    fireEvent.change(templateField(), { target: { value: "{count}_x" } });
    expect(screen.getByText("42_x.pdf")).toBeTruthy();
    fireEvent.change(templateField(), { target: { value: "" } });
    expect(screen.getByText("example_sorted.pdf")).toBeTruthy();
    unmount();
    act(() => vi.advanceTimersByTime(500));
    expect(onSave).toHaveBeenCalledWith({ ...record, export_template: "" });
  });

  it("a save sends the fields as they are when it runs; the record an earlier save brings back keeps typed text", () => {
    const { onSave, rerender } = renderTab();
    const show = (config: AppConfig) =>
      rerender(
        <TooltipProvider>
          <AppSettingsTab config={config} onSave={onSave} onConfigImported={() => {}} />
        </TooltipProvider>,
      );
    const backup = () => screen.getByRole("switch", { name: "上書き保存時にバックアップを作成" });
    fireEvent.change(templateField(), { target: { value: "{filename}_x" } });
    fireEvent.click(backup());
    const first = { ...record, export_template: "{filename}_x", backup_on_overwrite: false };
    expect(onSave.mock.calls).toEqual([[first]]);

    // Typed before the switch's save came back as the record, then the view mode picked at once.
    fireEvent.change(zoomField(), { target: { value: "2" } });
    show(first);
    expect(zoomField()).toHaveProperty("value", "2");
    fireEvent.click(screen.getByRole("button", { name: "テーブル" }));
    act(() => vi.advanceTimersByTime(1000));
    const second = { ...first, default_zoom_level: 2, default_view_mode: "table" };
    expect(onSave.mock.calls).toEqual([[first], [second]]);
    show(second as AppConfig);
    expect(backup().getAttribute("aria-checked")).toBe("false");
  });

  it("saves nothing before a record has arrived", () => {
    const { onSave } = renderTab(null);
    fireEvent.click(screen.getByRole("switch", { name: "OCR後に自動で並び替え" }));
    fireEvent.change(zoomField(), { target: { value: "2" } });
    act(() => vi.advanceTimersByTime(1000));
    expect(onSave).not.toHaveBeenCalled();
  });

  it("exports through the save dialog and imports without another save; a cancelled dialog does nothing", async () => {
    vi.useRealTimers();
    const { onConfigImported, onSave } = renderTab();
    vi.mocked(saveJsonDialog).mockResolvedValueOnce(null).mockResolvedValueOnce("/tmp/out.json");
    vi.mocked(exportConfig).mockResolvedValue(null);
    const exportButton = screen.getByRole("button", { name: "エクスポート" });
    await act(async () => fireEvent.click(exportButton));
    expect(exportConfig).not.toHaveBeenCalled();
    await act(async () => fireEvent.click(exportButton));
    expect(saveJsonDialog).toHaveBeenCalledWith("mervane_config.json");
    expect(exportConfig).toHaveBeenCalledWith("/tmp/out.json");
    expect(toast.success).toHaveBeenCalledWith("設定をエクスポートしました");

    vi.mocked(openJsonDialog).mockResolvedValue("/tmp/in.json");
    vi.mocked(importConfig).mockRejectedValueOnce("設定ファイルの解析に失敗: expected value at line 1 column 1");
    const importButton = screen.getByRole("button", { name: "インポート" });
    await act(async () => fireEvent.click(importButton));
    expect(onConfigImported).not.toHaveBeenCalled();
    expect(toast.error).toHaveBeenCalledWith("設定ファイルの解析に失敗: expected value at line 1 column 1");

    const imported = { ...record, check_updates: false };
    vi.mocked(importConfig).mockResolvedValueOnce(imported);
    await act(async () => fireEvent.click(importButton));
    expect(onConfigImported).toHaveBeenCalledWith(imported);
    expect(onSave).not.toHaveBeenCalled();
  });
});
