// A card in a grid's sortable area. This wrapper renders again whenever the drag moves items, and
// when the card's own selection or edit starts or ends (read from the work area, so that a click
// renders the cards it changes, not the grid); the card inside is memoised and renders only when
// its own props change.
import { useSortable } from "@dnd-kit/sortable";
import { CSS } from "@dnd-kit/utilities";
import { memo, useMemo } from "react";
import { useWorkArea } from "../lib/workAreaStore";
import type { DragHandle } from "../types/views";
import { InsertionMarker } from "./InsertionMarker";
import { PdfThumbnail, type PdfThumbnailProps } from "./PdfThumbnail";

interface SortablePageCardProps extends Omit<
  PdfThumbnailProps,
  "isDragging" | "dragHandle" | "isSelected" | "isEditing"
> {
  showInsertionMarker: boolean;
}

export const SortablePageCard = memo(function SortablePageCard({
  showInsertionMarker,
  ...card
}: SortablePageCardProps) {
  const { id } = card.page;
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
    <div ref={setNodeRef} className="relative" style={{ transform: CSS.Translate.toString(transform), transition }}>
      {showInsertionMarker && <InsertionMarker />}
      <PdfThumbnail
        {...card}
        isSelected={isSelected}
        isEditing={isEditing}
        isDragging={isDragging}
        dragHandle={dragHandle}
      />
    </div>
  );
});
