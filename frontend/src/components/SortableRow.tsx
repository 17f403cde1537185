// One table row in a vertical sortable area; only its grip starts a drag.
import { useSortable } from "@dnd-kit/sortable";
import { CSS } from "@dnd-kit/utilities";
import { memo, useMemo, type MouseEvent } from "react";
import { cn } from "../lib/cn";
import type { ClickModifiers } from "../types/page";
import type { DragHandle } from "../types/views";
import { PageTableRowCells, type PageTableRowCellsProps } from "./PageTableRowCells";

interface SortableRowProps extends Omit<PageTableRowCellsProps, "dragHandle"> {
  isSelected: boolean;
  isFocused: boolean;
  onRowClick: (id: string, modifiers: ClickModifiers) => void;
  onStartEdit: (id: string) => void;
}

export const SortableRow = memo(function SortableRow({
  isSelected,
  isFocused,
  onRowClick,
  onStartEdit,
  ...cells
}: SortableRowProps) {
  const { id } = cells.page;
  const { setNodeRef, setActivatorNodeRef, attributes, listeners, transform, transition, isDragging } = useSortable({
    id,
  });
  const dragHandle = useMemo<DragHandle>(
    () => ({ ref: setActivatorNodeRef, attributes, listeners }),
    [setActivatorNodeRef, attributes, listeners],
  );
  return (
    <tr
      ref={setNodeRef}
      data-page-id={id}
      aria-selected={isSelected}
      onClick={(event: MouseEvent) =>
        onRowClick(id, { shiftKey: event.shiftKey, ctrlKey: event.ctrlKey, metaKey: event.metaKey })
      }
      onDoubleClick={() => onStartEdit(id)}
      style={{ transform: CSS.Translate.toString(transform), transition }}
      className={cn(
        "h-12 border-b border-border select-none",
        isSelected ? "bg-primary/15" : isFocused ? "bg-muted/60" : "hover:bg-muted/40",
        cells.isAdded && "shadow-[inset_3px_0_0_0_rgb(59,130,246)]",
        isDragging && "relative z-10 opacity-50",
      )}
    >
      <PageTableRowCells {...cells} dragHandle={dragHandle} />
    </tr>
  );
});
