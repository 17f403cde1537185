// Cards of a grid in columns at least 180 × zoom pixels wide that share the row's rest. Cards past
// the view's mounted count hold their places with empty frames until the view mounts them.
import type { ReactNode } from "react";
import type { PageEntry } from "../types/page";
import type { PageViewHandlers } from "../types/views";
import { isAddedPage } from "../lib/pageEntry";
import { gridColumnWidth } from "../lib/zoom";
import type { ViewDragState } from "../lib/viewDragState";
import { PageCardPlaceholder } from "./PageCardPlaceholder";
import { SortablePageCard } from "./SortablePageCard";

interface PageGridCardsProps extends Pick<
  PageViewHandlers,
  "onSelectPage" | "onOpenPreview" | "onContextMenu" | "onStartEdit" | "onUpdateDrawingNumber" | "onRotatePage"
> {
  pages: readonly PageEntry[];
  /** Position of the first of these pages in the visible list. */
  firstPosition: number;
  /** How many cards of the whole visible list are mounted (see useStagedMount). */
  mountedCount: number;
  zoomLevel: number;
  mainFilePath: string | null;
  dragState: ViewDragState;
  children?: ReactNode;
}

export function PageGridCards({
  pages,
  firstPosition,
  mountedCount,
  zoomLevel,
  mainFilePath,
  dragState,
  children,
  ...handlers
}: PageGridCardsProps) {
  return (
    <div
      className="grid gap-4"
      style={{ gridTemplateColumns: `repeat(auto-fill, minmax(${gridColumnWidth(zoomLevel)}px, 1fr))` }}
    >
      {pages.map((page, offset) =>
        firstPosition + offset >= mountedCount ? (
          <PageCardPlaceholder key={page.id} page={page} />
        ) : (
          <SortablePageCard
            key={page.id}
            page={page}
            sequenceNumber={firstPosition + offset + 1}
            isAdded={isAddedPage(page, mainFilePath)}
            showInsertionMarker={dragState.insertionBeforeId === page.id}
            onSelect={handlers.onSelectPage}
            onDoubleClick={handlers.onOpenPreview}
            onContextMenu={handlers.onContextMenu}
            onStartEdit={handlers.onStartEdit}
            onUpdateDrawingNumber={handlers.onUpdateDrawingNumber}
            onRotate={handlers.onRotatePage}
          />
        ),
      )}
      {children}
    </div>
  );
}
