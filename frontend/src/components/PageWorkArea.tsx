// The row under the toolbar: the page area (start screen, grids or table), the side panel with its
// resize handle, and the drag-and-drop area around both with the drag preview. The view, its
// grouping and zoom come from the work area; the cards read their own selection there. Memoised: a
// dialog or a preview opening re-renders the page around it, not the hundreds of cards in it.
import { DndContext, DragOverlay, type AutoScrollOptions } from "@dnd-kit/core";
import { memo, useMemo } from "react";
import { usePageDragAndDrop } from "../hooks/usePageDragAndDrop";
import { useSidePanelWidth } from "../hooks/useSidePanelWidth";
import { viewDragState } from "../lib/viewDragState";
import {
  deselectAll,
  openContextMenu,
  openPreviewOf,
  setEditingPageId,
  setGridZoom,
  setTableZoom,
  useWorkArea,
} from "../lib/workAreaStore";
import type { AppConfig } from "../types/config";
import type { ClickModifiers, PageEntry } from "../types/page";
import type { PageViewHandlers } from "../types/views";
import { DragOverlayContent } from "./DragOverlayContent";
import { EmptyDropZone } from "./EmptyDropZone";
import { GroupedGrid } from "./GroupedGrid";
import { SidePanel } from "./SidePanel";
import { SidePanelResizeHandle } from "./SidePanelResizeHandle";
import { SortableGrid } from "./SortableGrid";
import { TableView } from "./TableView";

// The page area scrolls while the pointer is within its outer eighth during a drag, fast enough to
// carry a page from the end of a long set to its start. The side panel never scrolls by itself: a
// drag that starts near its lower edge would slide its pages away under the pointer.
const AUTO_SCROLL: AutoScrollOptions = {
  threshold: { x: 0, y: 0.125 },
  acceleration: 25,
  canScroll: (element) => element.closest("[data-side-panel]") === null,
};

/** What acts on the list itself; the rest of what the views report goes to the work area. */
type ListHandlers = Pick<PageViewHandlers, "onSelectPage" | "onUpdateDrawingNumber" | "onRotatePage">;

interface PageWorkAreaProps extends ListHandlers {
  /** The whole main list and its history's `set`. */
  pages: PageEntry[];
  setPages: (list: PageEntry[]) => void;
  visiblePages: readonly PageEntry[];
  config: AppConfig | null;
  onConfigSaved: (config: AppConfig) => void;
  pageRuleMap: ReadonlyMap<string, number | null>;
  mainFilePath: string | null;
  onOpenFile: () => void;
  isSidePanelOpen: boolean;
  additionalPages: PageEntry[];
  onCloseSidePanel: () => void;
  selectedSidePanelIds: ReadonlySet<string>;
  onSelectSidePanelItem: (id: string, modifiers: ClickModifiers) => void;
}

export const PageWorkArea = memo(function PageWorkArea(props: PageWorkAreaProps) {
  const { pages, visiblePages, config } = props;
  const viewMode = useWorkArea((state) => state.viewMode);
  const isGrouped = useWorkArea((state) => state.isGrouped);
  const gridZoom = useWorkArea((state) => state.gridZoom);
  const tableZoom = useWorkArea((state) => state.tableZoom);
  const dnd = usePageDragAndDrop(pages, props.setPages);
  const { sidePanelWidth, isResizing, handleResizeStart } = useSidePanelWidth(config, props.onConfigSaved);
  const dragState = useMemo(
    () => viewDragState(pages, dnd.insertionIndex, dnd.isDraggingFromSidePanel, dnd.isDropAnimating),
    [pages, dnd.insertionIndex, dnd.isDraggingFromSidePanel, dnd.isDropAnimating],
  );

  const grid = {
    pages: visiblePages,
    zoomLevel: gridZoom,
    mainFilePath: props.mainFilePath,
    dragState,
    onSelectPage: props.onSelectPage,
    onOpenPreview: openPreviewOf,
    onContextMenu: openContextMenu,
    onDeselectAll: deselectAll,
    onStartEdit: setEditingPageId,
    onUpdateDrawingNumber: props.onUpdateDrawingNumber,
    onRotatePage: props.onRotatePage,
    onZoomChange: setGridZoom,
  };

  let view;
  if (pages.length === 0) view = <EmptyDropZone onOpenFile={props.onOpenFile} />;
  else if (viewMode === "table")
    view = (
      <TableView
        pages={visiblePages}
        config={config}
        pageRuleMap={props.pageRuleMap}
        isGrouped={isGrouped}
        mainFilePath={props.mainFilePath}
        zoomLevel={tableZoom}
        dragState={dragState}
        onSelectPage={props.onSelectPage}
        onStartEdit={setEditingPageId}
        onUpdateDrawingNumber={props.onUpdateDrawingNumber}
        onRotatePage={props.onRotatePage}
        onZoomChange={setTableZoom}
      />
    );
  else if (isGrouped) view = <GroupedGrid {...grid} config={config} pageRuleMap={props.pageRuleMap} />;
  else view = <SortableGrid {...grid} />;

  return (
    <DndContext
      sensors={dnd.sensors}
      collisionDetection={dnd.collisionDetection}
      autoScroll={AUTO_SCROLL}
      onDragStart={dnd.handleDragStart}
      onDragOver={dnd.handleDragOver}
      onDragEnd={dnd.handleDragEnd}
      onDragCancel={dnd.handleDragCancel}
    >
      <div className="flex min-h-0 flex-1">
        <section data-testid="page-area" className="min-w-0 flex-1 overflow-y-auto">
          {view}
        </section>
        {props.isSidePanelOpen && <SidePanelResizeHandle isResizing={isResizing} onResizeStart={handleResizeStart} />}
        <SidePanel
          isOpen={props.isSidePanelOpen}
          pages={props.additionalPages}
          onClose={props.onCloseSidePanel}
          selectedIds={props.selectedSidePanelIds}
          onSelectItem={props.onSelectSidePanelItem}
          width={sidePanelWidth}
        />
      </div>
      <DragOverlay dropAnimation={null}>
        {dnd.activeId !== null && (
          <DragOverlayContent
            activeId={dnd.activeId}
            pages={pages}
            additionalPages={props.additionalPages}
            zoomLevel={gridZoom}
            viewMode={viewMode}
            selectedSidePanelIds={props.selectedSidePanelIds}
          />
        )}
      </DragOverlay>
    </DndContext>
  );
});
