// The 4-pixel strip between the page area and the side panel that resizes the panel.
import type { PointerEvent } from "react";
import { cn } from "../lib/cn";

interface SidePanelResizeHandleProps {
  isResizing: boolean;
  onResizeStart: (event: PointerEvent) => void;
}

export function SidePanelResizeHandle({ isResizing, onResizeStart }: SidePanelResizeHandleProps) {
  return (
    <div
      role="separator"
      aria-orientation="vertical"
      aria-label="サイドパネルの幅"
      data-testid="side-panel-resize"
      onPointerDown={onResizeStart}
      className={cn(
        "w-1 shrink-0 cursor-col-resize bg-border transition-colors hover:bg-primary/60",
        isResizing && "bg-primary",
      )}
    />
  );
}
