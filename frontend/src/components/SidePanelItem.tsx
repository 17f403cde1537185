// One page of the additional PDF in the side panel. It is dragged by its image into the main list,
// where copies are inserted; the card itself stays in place, faded, while it is dragged.
import { useDraggable } from "@dnd-kit/core";
import { Check } from "lucide-react";
import { memo } from "react";
import { cn } from "../lib/cn";
import { SIDE_PANEL_ITEM_PREFIX, sidePanelDragPages, type SidePanelDragData } from "../lib/pageDragAndDrop";
import { pageAspectRatio, pageCaption } from "../lib/pageEntry";
import { useThumbnail } from "../lib/thumbnailStore";
import type { ClickModifiers, PageEntry } from "../types/page";
import { RotatedImage } from "./RotatedImage";

interface SidePanelItemProps {
  page: PageEntry;
  allPages: readonly PageEntry[];
  isSelected: boolean;
  selectedIds: ReadonlySet<string>;
  onSelect: (id: string, modifiers: ClickModifiers) => void;
}

export const SidePanelItem = memo(function SidePanelItem({
  page,
  allPages,
  isSelected,
  selectedIds,
  onSelect,
}: SidePanelItemProps) {
  const thumbnail = useThumbnail(page);
  const data: SidePanelDragData = {
    page,
    pages: sidePanelDragPages(page, allPages, selectedIds),
    source: "sidePanel",
  };
  const { setNodeRef, setActivatorNodeRef, attributes, listeners, isDragging } = useDraggable({
    id: SIDE_PANEL_ITEM_PREFIX + page.id,
    data,
  });
  return (
    <div
      ref={setNodeRef}
      data-side-page-id={page.id}
      data-selected={isSelected || undefined}
      onClick={(event) => {
        event.stopPropagation();
        onSelect(page.id, { shiftKey: event.shiftKey, ctrlKey: event.ctrlKey, metaKey: event.metaKey });
      }}
      className={cn(
        "relative overflow-hidden rounded-md border border-border bg-card select-none",
        isSelected && "border-primary ring-2 ring-primary/60",
        isDragging && "opacity-30",
      )}
    >
      <div
        ref={setActivatorNodeRef}
        {...attributes}
        {...listeners}
        tabIndex={-1}
        className="relative w-full cursor-grab bg-white active:cursor-grabbing"
        style={{ aspectRatio: pageAspectRatio(page) }}
      >
        {thumbnail ? (
          <RotatedImage
            src={thumbnail}
            alt={`ページ ${page.pageIndex + 1}`}
            rotation={page.rotation}
            className="absolute inset-1"
          />
        ) : (
          <div className="flex h-full items-center justify-center text-xs text-slate-500">読み込み中...</div>
        )}
        {isSelected && (
          <span className="absolute top-1.5 left-1.5 flex size-5 items-center justify-center rounded-full bg-primary text-primary-foreground shadow">
            <Check className="size-3" />
          </span>
        )}
      </div>
      <div className="truncate border-t border-border px-2 py-1 text-[11px] text-muted-foreground">
        {pageCaption(page)}
      </div>
    </div>
  );
});
