// Width of the side panel: the width last set with the resize handle, else the settings' width,
// else 256 pixels. Releasing the handle saves the whole settings record with the new width.
import { useCallback, useState, type PointerEvent } from "react";
import { saveSortConfig } from "../lib/commands";
import { clampSidePanelWidth, SIDE_PANEL_DEFAULT_WIDTH } from "../lib/pageDragAndDrop";
import type { AppConfig } from "../types/config";
import { useLatest } from "./useLatest";

export function useSidePanelWidth(config: AppConfig | null, onConfigSaved: (config: AppConfig) => void) {
  const [draggedWidth, setDraggedWidth] = useState<number | null>(null);
  // A width from the settings file is used as it stands until the handle is first dragged.
  const width = draggedWidth ?? config?.side_panel_width ?? SIDE_PANEL_DEFAULT_WIDTH;
  const [isResizing, setIsResizing] = useState(false);

  const latest = useLatest({ width, config, onConfigSaved });

  const handleResizeStart = useCallback(
    (event: PointerEvent) => {
      if (event.button !== 0) return;
      event.preventDefault();
      const startX = event.clientX;
      const startWidth = latest.current.width;
      // Dragging to the left widens the panel, which stands at the right.
      const widthAt = (x: number) => clampSidePanelWidth(startWidth + (startX - x));
      setIsResizing(true);

      const onMove = (move: globalThis.PointerEvent) => setDraggedWidth(widthAt(move.clientX));
      const onUp = (up: globalThis.PointerEvent) => {
        window.removeEventListener("pointermove", onMove);
        window.removeEventListener("pointerup", onUp);
        setIsResizing(false);
        const finalWidth = widthAt(up.clientX);
        setDraggedWidth(finalWidth);
        const { config, onConfigSaved } = latest.current;
        if (config === null) return;
        const next = { ...config, side_panel_width: finalWidth };
        saveSortConfig(next).then(
          () => onConfigSaved(next),
          (error: unknown) => console.warn("[side panel] saving the width failed", error),
        );
      };
      window.addEventListener("pointermove", onMove);
      window.addEventListener("pointerup", onUp);
    },
    [latest],
  );

  return { sidePanelWidth: width, isResizing, handleResizeStart };
}
