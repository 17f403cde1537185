// The grid of page cards: one sortable area over the visible entries.
import { SortableContext, rectSortingStrategy } from "@dnd-kit/sortable";
import { useMemo } from "react";
import { useStagedMount } from "../hooks/useStagedMount";
import { gridCardsPerScreen } from "../lib/zoom";
import type { ViewDragState } from "../lib/viewDragState";
import type { PageEntry } from "../types/page";
import type { PageViewHandlers } from "../types/views";
import { GridEndZone } from "./GridEndZone";
import { GridSurface } from "./GridSurface";
import { PageGridCards } from "./PageGridCards";

export interface GridViewProps extends PageViewHandlers {
  /** The visible list. */
  pages: readonly PageEntry[];
  zoomLevel: number;
  mainFilePath: string | null;
  dragState: ViewDragState;
}

export function SortableGrid({ pages, zoomLevel, onZoomChange, onDeselectAll, dragState, ...rest }: GridViewProps) {
  const ids = useMemo(() => pages.map((page) => page.id), [pages]);
  const mountedCount = useStagedMount(pages.length, gridCardsPerScreen(zoomLevel, innerWidth, innerHeight));
  return (
    <GridSurface
      zoomLevel={zoomLevel}
      onZoomChange={onZoomChange}
      onDeselectAll={onDeselectAll}
      isDropAnimating={dragState.isDropAnimating}
    >
      <SortableContext items={ids} strategy={rectSortingStrategy}>
        <PageGridCards
          pages={pages}
          firstPosition={0}
          mountedCount={mountedCount}
          zoomLevel={zoomLevel}
          dragState={dragState}
          {...rest}
        >
          {dragState.isDraggingFromSidePanel && <GridEndZone isActive={dragState.insertAtEnd} minHeight={100} />}
        </PageGridCards>
      </SortableContext>
    </GridSurface>
  );
}
