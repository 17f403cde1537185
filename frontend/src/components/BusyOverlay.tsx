// Blocks the work area while a save runs or a PDF opens (until its pages are placed; their images
// follow with the window answering); the title bar above stays usable.
import { Loader2 } from "lucide-react";

interface BusyOverlayProps {
  text: string;
}

export function BusyOverlay({ text }: BusyOverlayProps) {
  return (
    <div
      role="status"
      aria-live="polite"
      data-testid="busy-overlay"
      className="fixed inset-x-0 top-10 bottom-0 z-40 flex flex-col items-center justify-center gap-3 bg-background/70 backdrop-blur-sm"
    >
      <Loader2 className="size-12 animate-spin text-primary" aria-hidden />
      <p className="text-sm font-medium">{text}</p>
    </div>
  );
}
