// Covers the work area while a full OCR run reads the pages. The run replaces the whole page list
// with its result when it ends, so edits made meanwhile would be lost: the overlay takes every
// pointer event and shows how far the run has come. Its background is translucent but not blurred:
// without a graphics processor a blur is drawn again over the whole work area at every step of the
// progress bar, which made rendering the crops several times slower.
import { Loader2 } from "lucide-react";
import { type OcrProgressSource, useOcrProgress } from "../hooks/useOcrRunner";

interface OcrProgressOverlayProps {
  source: OcrProgressSource;
}

export function OcrProgressOverlay({ source }: OcrProgressOverlayProps) {
  const progress = useOcrProgress(source);
  return (
    <div
      role="status"
      aria-live="polite"
      data-testid="ocr-progress-overlay"
      className="absolute inset-0 z-40 flex flex-col items-center justify-center gap-3 bg-background/80"
    >
      <Loader2 className="size-12 animate-spin text-primary" />
      <p className="text-sm font-medium">OCR処理中...</p>
      {progress && (
        <>
          <div className="h-1.5 w-64 overflow-hidden rounded-full bg-muted">
            <div
              className="h-full bg-primary transition-[width]"
              style={{ width: `${progress.total > 0 ? (100 * progress.done) / progress.total : 0}%` }}
            />
          </div>
          <p className="text-xs text-muted-foreground tabular-nums">
            {progress.done} / {progress.total}ページ
          </p>
        </>
      )}
    </div>
  );
}
