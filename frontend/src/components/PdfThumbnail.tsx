// One page card of the grids. Dragging starts from the image area only, so the caption stays free
// for double-click editing. The card is memoised: during a drag only the cards whose props change
// render again.
import { RotateCw } from "lucide-react";
import { memo, type MouseEvent } from "react";
import { cn } from "../lib/cn";
import { pageAspectRatio, pageCaption } from "../lib/pageEntry";
import { useThumbnail } from "../lib/thumbnailStore";
import type { ClickModifiers, PageEntry } from "../types/page";
import type { DragHandle } from "../types/views";
import { AddedTag } from "./AddedTag";
import { ConfidenceBadge } from "./ConfidenceBadge";
import { DrawingNumberInput } from "./DrawingNumberInput";
import { RotatedImage } from "./RotatedImage";

export interface PdfThumbnailProps {
  page: PageEntry;
  sequenceNumber: number;
  isSelected: boolean;
  isAdded: boolean;
  isEditing: boolean;
  isDragging?: boolean;
  dragHandle?: DragHandle;
  onSelect: (id: string, modifiers: ClickModifiers) => void;
  onDoubleClick: (id: string) => void;
  onContextMenu: (id: string, event: MouseEvent) => void;
  onStartEdit: (id: string) => void;
  onUpdateDrawingNumber: (id: string, text: string) => void;
  onRotate: (id: string, degrees: number) => void;
}

/** Height of a card's caption in CSS pixels (two lines: drawing number or state, then the page). */
export const CAPTION_HEIGHT = 57.5;

const modifiersOf = (event: MouseEvent): ClickModifiers => ({
  shiftKey: event.shiftKey,
  ctrlKey: event.ctrlKey,
  metaKey: event.metaKey,
});

export const PdfThumbnail = memo(function PdfThumbnail({
  page,
  sequenceNumber,
  isSelected,
  isAdded,
  isEditing,
  isDragging = false,
  dragHandle,
  onSelect,
  onDoubleClick,
  onContextMenu,
  onStartEdit,
  onUpdateDrawingNumber,
  onRotate,
}: PdfThumbnailProps) {
  const { id } = page;
  const thumbnail = useThumbnail(page);
  return (
    <div
      data-page-id={id}
      data-selected={isSelected || undefined}
      onClick={(event) => {
        event.stopPropagation();
        onSelect(id, modifiersOf(event));
      }}
      onDoubleClick={() => onDoubleClick(id)}
      onContextMenu={(event) => {
        event.preventDefault();
        event.stopPropagation();
        onContextMenu(id, event);
      }}
      className={cn(
        "group relative flex flex-col overflow-hidden rounded-lg border border-border bg-card text-card-foreground shadow-sm transition-shadow select-none",
        isSelected && "ring-2 ring-primary ring-offset-1 ring-offset-background",
        isDragging && "opacity-50",
      )}
    >
      <div
        ref={dragHandle?.ref}
        {...dragHandle?.attributes}
        {...dragHandle?.listeners}
        tabIndex={-1}
        className="relative w-full cursor-grab bg-white active:cursor-grabbing"
        // The box's height follows its width, so an image box off the screen keeps its exact size
        // while the browser skips drawing it: a long grid only draws and decodes what is shown.
        style={{ aspectRatio: pageAspectRatio(page), contentVisibility: "auto" }}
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
        <span
          className={cn(
            "absolute top-1.5 left-1.5 flex h-6 min-w-6 items-center justify-center rounded-full px-1.5 text-xs font-semibold text-white shadow",
            isAdded ? "bg-blue-600" : "bg-slate-800/85",
          )}
        >
          {sequenceNumber}
        </span>
        <button
          type="button"
          aria-label="90° 回転"
          title="90° 回転"
          onClick={(event) => {
            event.stopPropagation();
            onRotate(id, 90);
          }}
          onDoubleClick={(event) => event.stopPropagation()}
          onPointerDown={(event) => event.stopPropagation()}
          className="absolute top-1.5 right-1.5 flex size-7 items-center justify-center rounded-full bg-slate-800/80 text-white opacity-0 shadow transition-opacity group-hover:opacity-100 hover:bg-slate-900 focus-visible:opacity-100"
        >
          <RotateCw className="size-3.5" />
        </button>
      </div>
      <div
        className="flex flex-col gap-1 border-t border-border px-2 py-1.5"
        // The caption is as high on every card (its lines are cut, not wrapped), so off the screen it
        // keeps that height while the browser skips styling and laying out its contents: with the
        // image box above, a card off the screen costs a box, not its dozen elements.
        style={{ contentVisibility: "auto", containIntrinsicSize: `auto ${CAPTION_HEIGHT}px` }}
        onDoubleClick={(event) => {
          event.stopPropagation();
          onStartEdit(id);
        }}
      >
        <div className="flex min-h-6 min-w-0 items-center gap-1">
          {isEditing ? (
            <DrawingNumberInput
              initialValue={page.drawingNumber ?? ""}
              onCommit={(text) => onUpdateDrawingNumber(id, text)}
            />
          ) : (
            <>
              {page.drawingNumber !== null ? (
                <span
                  className="min-w-0 truncate rounded bg-muted px-1.5 py-0.5 font-mono text-xs"
                  title={page.drawingNumber}
                >
                  📌 {page.drawingNumber}
                </span>
              ) : (
                <span className="rounded border border-border px-1.5 py-0.5 text-xs text-muted-foreground">
                  未読み取り
                </span>
              )}
              {page.drawingNumber !== null && page.ocrConfidence !== undefined && (
                <ConfidenceBadge confidence={page.ocrConfidence} />
              )}
              {isAdded && <AddedTag />}
            </>
          )}
        </div>
        <div className="truncate text-[11px] text-muted-foreground" title={pageCaption(page)}>
          {pageCaption(page)}
        </div>
      </div>
    </div>
  );
});
