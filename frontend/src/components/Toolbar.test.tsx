import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { useWorkArea } from "../lib/workAreaStore";
import type { ViewMode } from "../types/page";
import { Toolbar, type ToolbarProps } from "./Toolbar";
import { TooltipProvider } from "./ui/Tooltip";

function props(change: Partial<ToolbarProps> = {}): ToolbarProps {
  return {
    hasPages: true,
    onOpenFile: vi.fn(),
    onClosePdf: vi.fn(),
    onAddPdf: vi.fn(),
    onRunOcr: vi.fn(),
    onAutoSort: vi.fn(),
    showUnclassifiedOnly: false,
    onToggleUnclassified: vi.fn(),
    unclassifiedCount: 4,
    onSearchChange: vi.fn(),
    onToggleViewMode: vi.fn(),
    canGroup: true,
    onToggleGrouping: vi.fn(),
    canUndo: true,
    canRedo: true,
    onUndo: vi.fn(),
    onRedo: vi.fn(),
    savingKind: null,
    onSave: vi.fn(),
    onSaveAs: vi.fn(),
    ...change,
  };
}

/** The toolbar's props, and what it shows from the work area. */
type Arranged = Partial<ToolbarProps> & { isOcrRunning?: boolean; viewMode?: ViewMode; isGrouped?: boolean };

function renderToolbar(change: Arranged = {}, width = 1280) {
  act(() => {
    window.innerWidth = width;
  });
  const { isOcrRunning = false, viewMode = "grid", isGrouped = false, ...rest } = change;
  useWorkArea.setState({ ocrStatus: isOcrRunning ? "running" : "idle", viewMode, isGrouped });
  const all = props(rest);
  render(
    <TooltipProvider>
      <Toolbar {...all} />
    </TooltipProvider>,
  );
  return all;
}

const button = (name: string) => screen.getByRole("button", { name }) as HTMLButtonElement;
const shownLabels = () =>
  [...screen.getByRole("navigation", { name: "ツールバー" }).querySelectorAll("button span:not([aria-hidden])")]
    .map((span) => span.textContent)
    .filter((text) => text !== "");

const originalWidth = window.innerWidth;
afterEach(() => {
  window.innerWidth = originalWidth;
});

describe("Toolbar", () => {
  it.each([
    [1169, []],
    [1170, ["PDFを開く", "閉じる", "追加PDF", "未分類(4)", "上書き保存", "別名保存"]],
    [1460, ["PDFを開く", "閉じる", "追加PDF", "OCR実行", "自動並び替え", "未分類(4)", "上書き保存", "別名保存"]],
  ])("at a window width of %i shows the labels %j", (width, labels) => {
    renderToolbar({}, width);
    expect(shownLabels()).toEqual(labels);
    // Accessible names stay whatever shows.
    expect(button("OCR実行")).toBeTruthy();
    expect(screen.getByRole("switch", { name: "未分類(4)" })).toBeTruthy();
    expect((screen.getByPlaceholderText("検索...") as HTMLInputElement).style.width).toBe(
      width >= 1170 ? "144px" : "96px",
    );
  });

  it("follows resizes of the window", () => {
    renderToolbar({}, 1000);
    expect(shownLabels()).toEqual([]);
    act(() => {
      window.innerWidth = 1500;
      window.dispatchEvent(new Event("resize"));
    });
    expect(shownLabels()).toContain("自動並び替え");
  });

  it("without pages only opening a PDF is possible", () => {
    renderToolbar({ hasPages: false, canUndo: false, canRedo: false });
    const enabled = screen
      .getAllByRole("button")
      .filter((element) => !(element as HTMLButtonElement).disabled)
      .map((element) => element.getAttribute("aria-label"));
    expect(enabled).toEqual(["PDFを開く"]);
    expect((screen.getByRole("switch") as HTMLButtonElement).disabled).toBe(true);
    expect((screen.getByPlaceholderText("検索...") as HTMLInputElement).disabled).toBe(true);
  });

  it.each<[string, Arranged, string[], string[]]>([
    ["OCR running", { isOcrRunning: true }, ["OCR実行中..."], []],
    ["no drawing numbers yet", { canGroup: false }, ["グループ表示"], []],
    ["nothing to undo or redo", { canUndo: false, canRedo: false }, ["元に戻す", "やり直し"], []],
    ["overwriting", { savingKind: "overwrite" }, ["保存中...", "別名保存"], []],
    ["saving as", { savingKind: "saveAs" }, ["上書き保存", "保存中..."], []],
    ["table mode names the way back", { viewMode: "table" }, [], ["グリッド表示"]],
  ])("%s: disables %j", (_, change, disabled, enabled) => {
    renderToolbar(change);
    for (const name of disabled) expect(button(name).disabled).toBe(true);
    for (const name of enabled) expect(button(name).disabled).toBe(false);
  });

  it("reports its controls", () => {
    const all = renderToolbar({ isGrouped: true });
    fireEvent.click(button("グループ表示"));
    fireEvent.click(screen.getByRole("switch"));
    fireEvent.change(screen.getByPlaceholderText("検索..."), { target: { value: "A-1" } });
    fireEvent.click(button("テーブル表示"));
    expect(all.onToggleGrouping).toHaveBeenCalledOnce();
    expect(all.onToggleUnclassified).toHaveBeenCalledOnce();
    expect(all.onSearchChange).toHaveBeenCalledWith("A-1");
    expect(all.onToggleViewMode).toHaveBeenCalledOnce();
    expect(button("グループ表示").getAttribute("aria-pressed")).toBe("true");
  });
});
