// A card in a grid's sortable area. This wrapper renders again whenever the drag moves items; the
// card inside is memoised and renders only when its own props change.
import { useSortable } from "@dnd-kit/sortable";
import { CSS } from "@dnd-kit/utilities";
import { memo, useMemo } from "react";
import type { DragHandle } from "../types/views";
import { InsertionMarker } from "./InsertionMarker";
import { PdfThumbnail, type PdfThumbnailProps } from "./PdfThumbnail";

interface SortablePageCardProps extends Omit<PdfThumbnailProps, "isDragging" | "dragHandle"> {
  showInsertionMarker: boolean;
}

export const SortablePageCard = memo(function SortablePageCard({
  showInsertionMarker,
  ...card
}: SortablePageCardProps) {
  const { setNodeRef, setActivatorNodeRef, attributes, listeners, transform, transition, isDragging } = useSortable({
    id: card.page.id,
  });
  const dragHandle = useMemo<DragHandle>(
    () => ({ ref: setActivatorNodeRef, attributes, listeners }),
    [setActivatorNodeRef, attributes, listeners],
  );
  return (
    <div ref={setNodeRef} className="relative" style={{ transform: CSS.Translate.toString(transform), transition }}>
      {showInsertionMarker && <InsertionMarker />}
      <PdfThumbnail {...card} isDragging={isDragging} dragHandle={dragHandle} />
    </div>
  );
});
