// What the page views draw while pages are dragged: where the side panel's copies would go, and
// whether a reorder drop has just happened (the grids then ignore the pointer for a moment).
import type { PageEntry } from "../types/page";

export interface ViewDragState {
  isDraggingFromSidePanel: boolean;
  isDropAnimating: boolean;
  /** Entry before which the copies would be inserted, or null. */
  insertionBeforeId: string | null;
  /** The copies would go at the end of the whole list. */
  insertAtEnd: boolean;
}

export const IDLE_DRAG_STATE: ViewDragState = {
  isDraggingFromSidePanel: false,
  isDropAnimating: false,
  insertionBeforeId: null,
  insertAtEnd: false,
};

/** Drop target after the last card or row: insertion at the end of the whole list. */
export const MAIN_LIST_END_ID = "main-grid-end";

/**
 * The insertion index counts positions in the whole list; the views show a filtered list, so they
 * are told the entry at that position instead. A search never moves the marker off that entry.
 */
export function viewDragState(
  pages: readonly PageEntry[],
  insertionIndex: number | null,
  isDraggingFromSidePanel: boolean,
  isDropAnimating: boolean,
): ViewDragState {
  const fromPanel = isDraggingFromSidePanel && insertionIndex !== null;
  return {
    isDraggingFromSidePanel,
    isDropAnimating,
    insertionBeforeId: fromPanel ? (pages[insertionIndex]?.id ?? null) : null,
    insertAtEnd: fromPanel && insertionIndex === pages.length,
  };
}
