import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { useWorkArea } from "../lib/workAreaStore";
import type { OcrStatus } from "../types/ocr";
import { StatusBar } from "./StatusBar";
import { TooltipProvider } from "./ui/Tooltip";

function renderBar(
  fileName: string | null,
  zoomLevel: number,
  ocrStatus: OcrStatus = "idle",
  loadProgress: { done: number; total: number } | null = null,
) {
  const onZoomChange = vi.fn();
  useWorkArea.setState({ ocrStatus, viewMode: "grid", gridZoom: zoomLevel });
  render(
    <TooltipProvider>
      <StatusBar fileName={fileName} pageCount={12} onZoomChange={onZoomChange} loadProgress={loadProgress} />
    </TooltipProvider>,
  );
  return onZoomChange;
}

const zoomButton = (name: string) => screen.getByRole("button", { name }) as HTMLButtonElement;

describe("StatusBar", () => {
  it.each<[OcrStatus, string]>([
    ["idle", "OCR未実行"],
    ["running", "OCR処理中..."],
    ["done", "OCR完了"],
    ["error", "OCRエラー"],
  ])("with a file shows its name, page count and OCR state %s", (status, text) => {
    renderBar("set.pdf", 1, status);
    expect(screen.getByRole("status").textContent).toContain(`set.pdf|12ページ|${text}`);
  });

  it("counts the rendered pages while a file's images come, and says nothing once they are all there", () => {
    renderBar("set.pdf", 1, "idle", { done: 3, total: 12 });
    expect(screen.getByTestId("busy-progress").textContent).toBe("読み込み中 3 / 12");
    renderBar("set.pdf", 1, "idle", null);
    expect(screen.getAllByRole("status")[1]?.textContent).not.toContain("読み込み中");
  });

  it("without a file asks for one", () => {
    renderBar(null, 1);
    expect(screen.getByRole("status").textContent).toContain("PDFファイルを開いてください");
    expect(screen.getByRole("status").textContent).not.toContain("ページ|");
  });

  it.each([
    [1, "100%", false, false, 0.9, 1.1],
    [0.5, "50%", true, false, undefined, 0.6],
    [3, "300%", false, true, 2.9, undefined],
    [0.3, "30%", true, false, undefined, 0.5],
  ])("at zoom %s shows %s and steps by a tenth", (zoom, percent, outDisabled, inDisabled, out, inward) => {
    const onZoomChange = renderBar("set.pdf", zoom);
    expect(screen.getByText(percent)).toBeTruthy();
    expect([zoomButton("縮小").disabled, zoomButton("拡大").disabled]).toEqual([outDisabled, inDisabled]);
    fireEvent.click(zoomButton("縮小"));
    fireEvent.click(zoomButton("拡大"));
    expect(onZoomChange.mock.calls.map(([value]) => value)).toEqual([out, inward].filter((v) => v !== undefined));
  });
});
