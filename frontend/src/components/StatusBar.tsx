// The line under the page views: the open file, its page count and the OCR state on the left, the
// zoom of the current view on the right. The OCR state and the zoom come from the work area.
import { AlertCircle, CheckCircle2, FileText, Loader2, Minus, Plus, ZoomIn } from "lucide-react";
import { shownZoom, useWorkArea } from "../lib/workAreaStore";
import { canZoomIn, canZoomOut, stepZoom, zoomPercent } from "../lib/zoom";
import { Button } from "./ui/Button";
import type { OcrStatus } from "../types/ocr";
import { Tooltip } from "./ui/Tooltip";

interface StatusBarProps {
  fileName: string | null;
  /** Pages of the whole main list. */
  pageCount: number;
  onZoomChange: (zoom: number) => void;
  /** Pages rendered so far of a file whose images are still coming. */
  loadProgress?: { done: number; total: number } | null;
}

function OcrState({ status }: { status: OcrStatus }) {
  switch (status) {
    case "idle":
      return <span>OCR未実行</span>;
    case "running":
      return (
        <span className="flex items-center gap-1">
          <Loader2 className="size-3.5 animate-spin" />
          OCR処理中...
        </span>
      );
    case "done":
      return (
        <span className="flex items-center gap-1 text-green-600 dark:text-green-400">
          <CheckCircle2 className="size-3.5" />
          OCR完了
        </span>
      );
    case "error":
      return (
        <span className="flex items-center gap-1 text-destructive">
          <AlertCircle className="size-3.5" />
          OCRエラー
        </span>
      );
  }
}

export function StatusBar({ fileName, pageCount, onZoomChange, loadProgress }: StatusBarProps) {
  const ocrStatus = useWorkArea((state) => state.ocrStatus);
  const zoomLevel = useWorkArea(shownZoom);
  return (
    <footer
      role="status"
      aria-live="polite"
      className="flex h-8 shrink-0 items-center justify-between gap-4 border-t border-border bg-background px-3 text-xs text-muted-foreground"
    >
      <div className="flex min-w-0 items-center gap-2">
        {fileName === null ? (
          <span>PDFファイルを開いてください</span>
        ) : (
          <>
            <FileText className="size-3.5 shrink-0" />
            <span className="truncate text-foreground" title={fileName}>
              {fileName}
            </span>
            <span aria-hidden>|</span>
            <span className="shrink-0">{pageCount}ページ</span>
            <span aria-hidden>|</span>
            <OcrState status={ocrStatus} />
          </>
        )}
        {loadProgress && loadProgress.total > 0 && (
          <span className="flex shrink-0 items-center gap-1 tabular-nums" data-testid="busy-progress">
            <Loader2 className="size-3.5 animate-spin" aria-hidden />
            読み込み中 {loadProgress.done} / {loadProgress.total}
          </span>
        )}
      </div>
      <div className="flex shrink-0 items-center gap-1 border-l border-border pl-3">
        <ZoomIn className="size-3.5" aria-hidden />
        <Tooltip text="縮小" side="top">
          <Button
            variant="ghost"
            size="icon-sm"
            className="size-6"
            aria-label="縮小"
            disabled={!canZoomOut(zoomLevel)}
            onClick={() => onZoomChange(stepZoom(zoomLevel, -1))}
          >
            <Minus />
          </Button>
        </Tooltip>
        <span className="w-10 text-center tabular-nums">{zoomPercent(zoomLevel)}</span>
        <Tooltip text="拡大" side="top">
          <Button
            variant="ghost"
            size="icon-sm"
            className="size-6"
            aria-label="拡大"
            disabled={!canZoomIn(zoomLevel)}
            onClick={() => onZoomChange(stepZoom(zoomLevel, 1))}
          >
            <Plus />
          </Button>
        </Tooltip>
      </div>
    </footer>
  );
}
