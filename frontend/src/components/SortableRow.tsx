// One table row in a vertical sortable area; only its grip starts a drag. Its selection and edit are
// read from the work area, so that a click renders the rows it changes.
import { useSortable } from "@dnd-kit/sortable";
import { CSS } from "@dnd-kit/utilities";
import { memo, useMemo, type MouseEvent } from "react";
import { cn } from "../lib/cn";
import { useWorkArea } from "../lib/workAreaStore";
import type { ClickModifiers } from "../types/page";
import type { DragHandle } from "../types/views";
import { PageTableRowCells, type PageTableRowCellsProps } from "./PageTableRowCells";

interface SortableRowProps extends Omit<PageTableRowCellsProps, "dragHandle" | "isEditing"> {
  isFocused: boolean;
  onRowClick: (id: string, modifiers: ClickModifiers) => void;
  onStartEdit: (id: string) => void;
}

export const SortableRow = memo(function SortableRow({
  isFocused,
  onRowClick,
  onStartEdit,
  ...cells
}: SortableRowProps) {
  const { id } = cells.page;
  const isSelected = useWorkArea((state) => state.selectedPageIds.has(id));
  const isEditing = useWorkArea((state) => state.editingPageId === id);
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
      <PageTableRowCells {...cells} isEditing={isEditing} dragHandle={dragHandle} />
    </tr>
  );
});
