// The seven cells of one table row. Memoised apart from the sortable row around it, which renders
// again whenever a drag moves rows.
import { GripVertical, RotateCw } from "lucide-react";
import { memo } from "react";
import type { PageEntry } from "../types/page";
import type { DragHandle } from "../types/views";
import { AddedTag } from "./AddedTag";
import { ConfidenceBadge } from "./ConfidenceBadge";
import { DrawingNumberInput } from "./DrawingNumberInput";
import { useThumbnail } from "../lib/thumbnailStore";
import { RotatedImage } from "./RotatedImage";
import { Tooltip } from "./ui/Tooltip";

export interface PageTableRowCellsProps {
  page: PageEntry;
  sequenceNumber: number;
  isAdded: boolean;
  isEditing: boolean;
  ruleLabel: string | null;
  dragHandle?: DragHandle;
  onUpdateDrawingNumber: (id: string, text: string) => void;
  onRotatePage: (id: string, degrees: number) => void;
}

export const PageTableRowCells = memo(function PageTableRowCells({
  page,
  sequenceNumber,
  isAdded,
  isEditing,
  ruleLabel,
  dragHandle,
  onUpdateDrawingNumber,
  onRotatePage,
}: PageTableRowCellsProps) {
  const thumbnail = useThumbnail(page);
  return (
    <>
      <td className="w-7 pl-1">
        <button
          type="button"
          ref={dragHandle?.ref}
          {...dragHandle?.attributes}
          {...dragHandle?.listeners}
          aria-label="ドラッグして移動"
          tabIndex={-1}
          onClick={(event) => event.stopPropagation()}
          onDoubleClick={(event) => event.stopPropagation()}
          className="flex h-8 w-6 cursor-grab items-center justify-center rounded text-muted-foreground hover:bg-muted active:cursor-grabbing"
        >
          <GripVertical className="size-4" />
        </button>
      </td>
      <td className="w-10 text-center text-xs text-muted-foreground tabular-nums">{sequenceNumber}</td>
      <td className="w-12 py-1">
        {thumbnail ? (
          <RotatedImage
            src={thumbnail}
            alt={`ページ ${page.pageIndex + 1}`}
            rotation={page.rotation}
            className="size-10 rounded-sm bg-white"
          />
        ) : (
          <div className="size-10 rounded-sm bg-white" />
        )}
      </td>
      <td className="min-w-0 px-2">
        {isEditing ? (
          <DrawingNumberInput
            initialValue={page.drawingNumber ?? ""}
            onCommit={(text) => onUpdateDrawingNumber(page.id, text)}
          />
        ) : (
          <div className="flex min-w-0 items-center gap-1.5">
            {page.drawingNumber !== null ? (
              <span className="truncate font-mono text-xs">{page.drawingNumber}</span>
            ) : (
              <span className="text-xs text-muted-foreground/70">未読み取り</span>
            )}
            {isAdded && <AddedTag />}
          </div>
        )}
      </td>
      <td className="w-14 px-1">
        {page.drawingNumber !== null && page.ocrConfidence !== undefined && (
          <ConfidenceBadge confidence={page.ocrConfidence} />
        )}
      </td>
      <td className="w-28 truncate px-2 text-xs text-muted-foreground" title={ruleLabel ?? undefined}>
        {ruleLabel ?? "—"}
      </td>
      <td className="w-9 pr-1">
        <Tooltip text="90° 回転">
          <button
            type="button"
            aria-label="90° 回転"
            onClick={(event) => {
              event.stopPropagation();
              onRotatePage(page.id, 90);
            }}
            onDoubleClick={(event) => event.stopPropagation()}
            className="flex size-7 items-center justify-center rounded text-muted-foreground hover:bg-muted hover:text-foreground"
          >
            <RotateCw className="size-3.5" />
          </button>
        </Tooltip>
      </td>
    </>
  );
});
