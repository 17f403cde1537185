// After the last card while side-panel pages are dragged in: dropping here inserts at the end.
import { useDroppable } from "@dnd-kit/core";
import { cn } from "../lib/cn";
import { MAIN_LIST_END_ID } from "../lib/viewDragState";
import { InsertionMarker } from "./InsertionMarker";

interface GridEndZoneProps {
  isActive: boolean;
  minHeight: number;
}

export function GridEndZone({ isActive, minHeight }: GridEndZoneProps) {
  const { setNodeRef } = useDroppable({ id: MAIN_LIST_END_ID });
  return (
    <div
      ref={setNodeRef}
      data-testid="main-grid-end"
      style={{ minHeight }}
      className={cn(
        "relative flex items-center justify-center rounded-lg border-2 border-dashed border-border text-xs text-muted-foreground",
        isActive && "border-blue-500 bg-blue-500/10 text-blue-600 dark:text-blue-400",
      )}
    >
      {isActive && <InsertionMarker />}
      末尾に挿入
    </div>
  );
}
