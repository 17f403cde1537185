// The background of a grid view: a click on it deselects all, Ctrl/Meta + wheel zooms the cards,
// and for a moment after a reorder drop it ignores the pointer so the settling cards take no click.
import { useRef, type ReactNode } from "react";
import { useCtrlWheelZoom } from "../hooks/useCtrlWheelZoom";
import { cn } from "../lib/cn";

interface GridSurfaceProps {
  zoomLevel: number;
  onZoomChange: (zoom: number) => void;
  onDeselectAll: () => void;
  isDropAnimating: boolean;
  children: ReactNode;
}

export function GridSurface({ zoomLevel, onZoomChange, onDeselectAll, isDropAnimating, children }: GridSurfaceProps) {
  const surface = useRef<HTMLDivElement>(null);
  useCtrlWheelZoom(surface, zoomLevel, onZoomChange);
  return (
    <div
      ref={surface}
      data-testid="page-grid"
      onClick={onDeselectAll}
      className={cn("min-h-full p-4", isDropAnimating && "pointer-events-none")}
    >
      {children}
    </div>
  );
}
