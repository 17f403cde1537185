// What follows the pointer during a drag: one card or a stack of cards in the grids, a bar in the
// table. Several pages show when the dragged entry is one of several selected in its own list.
import { GripVertical } from "lucide-react";
import { isSidePanelDragId, SIDE_PANEL_ITEM_PREFIX } from "../lib/pageDragAndDrop";
import { pageAspectRatio } from "../lib/pageEntry";
import { thumbnailOf } from "../lib/thumbnailStore";
import { useWorkArea } from "../lib/workAreaStore";
import { gridColumnWidth } from "../lib/zoom";
import type { PageEntry, ViewMode } from "../types/page";
import { RotatedImage } from "./RotatedImage";

interface DragOverlayContentProps {
  activeId: string;
  pages: readonly PageEntry[];
  additionalPages: readonly PageEntry[];
  zoomLevel: number;
  viewMode: ViewMode;
  selectedSidePanelIds: ReadonlySet<string>;
}

export function DragOverlayContent({
  activeId,
  pages,
  additionalPages,
  zoomLevel,
  viewMode,
  selectedSidePanelIds,
}: DragOverlayContentProps) {
  const selectedPageIds = useWorkArea((state) => state.selectedPageIds);
  const fromPanel = isSidePanelDragId(activeId);
  const entryId = fromPanel ? activeId.slice(SIDE_PANEL_ITEM_PREFIX.length) : activeId;
  const entry = (fromPanel ? additionalPages : pages).find((page) => page.id === entryId);
  const selected = fromPanel ? selectedSidePanelIds : selectedPageIds;
  const count = selected.has(entryId) && selected.size > 1 ? selected.size : 1;
  const verb = fromPanel ? "挿入" : "移動";
  const width = gridColumnWidth(zoomLevel);
  const thumbnail = entry === undefined ? "" : thumbnailOf(entry);

  if (viewMode === "table") {
    if (count === 1 && entry === undefined) return null;
    return (
      <div className="relative w-fit" data-testid="drag-overlay">
        <div className="relative z-10 flex max-w-[400px] min-w-[280px] items-center gap-2 rounded-md border-2 border-primary bg-background/90 px-2 py-1.5 shadow-lg">
          <GripVertical className="size-4 shrink-0 text-muted-foreground" />
          {thumbnail && (
            <RotatedImage src={thumbnail} alt="" rotation={entry?.rotation} className="size-8 shrink-0 bg-white" />
          )}
          <span className="min-w-0 flex-1 truncate text-sm">
            {count > 1 ? `${count} ページを${verb}中` : (entry?.drawingNumber ?? `p.${(entry?.pageIndex ?? 0) + 1}`)}
          </span>
          {count > 1 && (
            <span className="shrink-0 rounded-full bg-primary px-2 text-xs font-semibold text-primary-foreground">
              {count}
            </span>
          )}
        </div>
        {count > 1 && (
          <>
            <div className="absolute inset-x-1.5 -bottom-1 h-2 rounded-b-md border-x border-b border-primary/60 bg-background/80" />
            <div className="absolute inset-x-3 -bottom-2 h-2 rounded-b-md border-x border-b border-primary/40 bg-background/70" />
          </>
        )}
      </div>
    );
  }

  if (count > 1) {
    const card = "absolute inset-0 rounded-lg border-2 border-primary bg-card shadow-lg";
    return (
      <div className="relative" style={{ width, height: width * 1.4 }} data-testid="drag-overlay">
        <div className={`${card} translate-x-3 translate-y-3 opacity-50`} />
        <div className={`${card} translate-x-1.5 translate-y-1.5 opacity-75`} />
        <div className={`${card} flex flex-col items-center justify-center gap-2`}>
          <span className="text-5xl font-bold text-primary tabular-nums">{count}</span>
          <span className="text-sm text-card-foreground">ページを{verb}中</span>
        </div>
      </div>
    );
  }

  if (entry === undefined) return null;
  return (
    <div
      className="overflow-hidden rounded-lg border-2 border-primary bg-card shadow-xl"
      style={{ width }}
      data-testid="drag-overlay"
    >
      <div className="relative w-full bg-white" style={{ aspectRatio: pageAspectRatio(entry) }}>
        {thumbnail && <RotatedImage src={thumbnail} alt="" rotation={entry.rotation} className="absolute inset-1" />}
      </div>
      <div className="px-2 py-1 text-xs text-muted-foreground">p.{entry.pageIndex + 1}</div>
    </div>
  );
}
