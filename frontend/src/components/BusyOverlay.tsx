// Blocks the work area while a PDF loads or a save runs; the title bar above stays usable.
import { Loader2 } from "lucide-react";

interface BusyOverlayProps {
  text: string;
  /** Pages rendered so far of a loading PDF, shown under the text. */
  progress?: { done: number; total: number } | null;
}

export function BusyOverlay({ text, progress }: BusyOverlayProps) {
  return (
    <div
      role="status"
      aria-live="polite"
      data-testid="busy-overlay"
      className="fixed inset-x-0 top-10 bottom-0 z-40 flex flex-col items-center justify-center gap-3 bg-background/70 backdrop-blur-sm"
    >
      <Loader2 className="size-12 animate-spin text-primary" aria-hidden />
      <p className="text-sm font-medium">{text}</p>
      {progress && progress.total > 0 && (
        <p className="text-xs text-muted-foreground tabular-nums" data-testid="busy-progress">
          {progress.done} / {progress.total}
        </p>
      )}
    </div>
  );
}
