// Under the table while side-panel pages are dragged in: dropping here inserts at the end.
import { useDroppable } from "@dnd-kit/core";
import { MAIN_LIST_END_ID } from "../lib/viewDragState";

export function TableEndZone({ isActive }: { isActive: boolean }) {
  const { setNodeRef } = useDroppable({ id: MAIN_LIST_END_ID });
  return (
    <div
      ref={setNodeRef}
      data-testid="main-grid-end"
      className="flex h-8 items-center justify-center text-xs text-muted-foreground"
    >
      {isActive ? <div className="h-0.5 w-full bg-blue-500 shadow-[0_0_6px_1px_rgba(59,130,246,0.6)]" /> : "末尾に挿入"}
    </div>
  );
}
