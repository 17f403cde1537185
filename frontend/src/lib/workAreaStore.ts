// The work area's state, read by the components that show it: the selection of the main list, the
// view (mode, zoom, search), which dialogs and previews are open, and the OCR run's status. The
// actions below are the only writers.
//
// A store with selectors (zustand) rather than a context: a click on a card re-renders the cards
// whose ring changes and what shows the selection, not the page with its toolbar and whole grid.
import { create } from "zustand";
import type { SettingsTab } from "../components/SettingsView";
import type { AppConfig } from "../types/config";
import type { OcrStatus } from "../types/ocr";
import type { ClickModifiers, PageEntry, SelectionFocus, ViewMode } from "../types/page";
import { idsBetween } from "./pageEntry";
import { clampZoom } from "./zoom";

export interface ContextMenuState {
  x: number;
  y: number;
  pageId: string;
}

export interface WorkAreaState {
  /** The main list's selection, in the order the pages were selected; never replaced in place. */
  selectedPageIds: Set<string>;
  /** The anchor of Shift ranges. */
  lastClickedPageId: string | null;
  editingPageId: string | null;
  contextMenu: ContextMenuState | null;
  /** The list clicked last: Space previews its selection. */
  selectionFocus: SelectionFocus;

  viewMode: ViewMode;
  gridZoom: number;
  tableZoom: number;
  searchQuery: string;
  /** The views show the pages in runs of the rule they matched. */
  isGrouped: boolean;
  /** Only the first settings of a run choose the view; a later import leaves it alone. */
  viewDefaultsApplied: boolean;

  isSettingsOpen: boolean;
  activeTab: SettingsTab;
  /** The main preview, of the first selected page. */
  isQuickLookOpen: boolean;
  isSidePanelQuickLookOpen: boolean;
  sidePanelQuickLookIndex: number;
  isQuitConfirmOpen: boolean;
  isClosePdfConfirmOpen: boolean;
  isFeedbackOpen: boolean;
  /** Asks how to group: as the list is, or sorted first. */
  isGroupingDialogOpen: boolean;

  ocrStatus: OcrStatus;
}

const initial = (): WorkAreaState => ({
  selectedPageIds: new Set(),
  lastClickedPageId: null,
  editingPageId: null,
  contextMenu: null,
  selectionFocus: "main",
  viewMode: "grid",
  gridZoom: 1,
  tableZoom: 1,
  searchQuery: "",
  isGrouped: false,
  viewDefaultsApplied: false,
  isSettingsOpen: false,
  activeTab: "sort-ocr",
  isQuickLookOpen: false,
  isSidePanelQuickLookOpen: false,
  sidePanelQuickLookIndex: 0,
  isQuitConfirmOpen: false,
  isClosePdfConfirmOpen: false,
  isFeedbackOpen: false,
  isGroupingDialogOpen: false,
  ocrStatus: "idle",
});

export const useWorkArea = create<WorkAreaState>(initial);

const state = () => useWorkArea.getState();
const set = (partial: Partial<WorkAreaState>) => useWorkArea.setState(partial);

/** Back to the state of a page that has just started (tests start each case from it). */
export function resetWorkArea() {
  useWorkArea.setState(initial(), true);
}

export function firstOf(ids: ReadonlySet<string>): string | null {
  for (const id of ids) return id;
  return null;
}

/** The page the main preview shows (the first selected one), for a selector. */
export const firstSelectedId = (s: WorkAreaState) => firstOf(s.selectedPageIds);

// Selection.

/**
 * Every change of the selection goes through here. The main preview shows the first selected page:
 * once nothing is selected (Escape deselects before the preview's own key listener runs, an undo
 * takes the page away) it closes, or the next click on a card would bring it back.
 */
const withSelection = (ids: Set<string>): Partial<WorkAreaState> =>
  ids.size === 0 ? { selectedPageIds: ids, isQuickLookOpen: false } : { selectedPageIds: ids };

export const selectPages = (ids: Set<string>) => set(withSelection(ids));

/** A click on a page of `pages` (the whole list, never only the visible part). */
export function clickPage(pages: readonly PageEntry[], id: string, modifiers: ClickModifiers) {
  const { selectedPageIds: selected, lastClickedPageId: anchor } = state();
  if (modifiers.shiftKey && anchor !== null) {
    const range = idsBetween(pages, anchor, id);
    if (range !== null) selectPages(new Set([...selected, ...range]));
    return;
  }
  let next = new Set([id]);
  if (modifiers.ctrlKey || modifiers.metaKey) {
    next = new Set(selected);
    if (!next.delete(id)) next.add(id);
  }
  set({ ...withSelection(next), lastClickedPageId: id });
}

/** Pages that leave the list leave the selection, the anchor, the edit and the menu with it. */
export function keepSelectionWithin(pages: readonly PageEntry[]) {
  const { selectedPageIds, lastClickedPageId, editingPageId, contextMenu } = state();
  const ids = new Set(pages.map((page) => page.id));
  const gone = (id: string | null) => id !== null && !ids.has(id);
  const change: Partial<WorkAreaState> = {};
  if ([...selectedPageIds].some((id) => !ids.has(id))) {
    Object.assign(change, withSelection(new Set([...selectedPageIds].filter((id) => ids.has(id)))));
  }
  if (gone(lastClickedPageId)) change.lastClickedPageId = null;
  if (gone(editingPageId)) change.editingPageId = null;
  if (contextMenu !== null && gone(contextMenu.pageId)) change.contextMenu = null;
  if (Object.keys(change).length > 0) set(change);
}

export function openContextMenu(id: string, event: { clientX: number; clientY: number }) {
  const selected = state().selectedPageIds;
  set({
    ...(selected.has(id) ? {} : withSelection(new Set([id]))),
    contextMenu: { x: event.clientX, y: event.clientY, pageId: id },
  });
}

export const closeContextMenu = () => set({ contextMenu: null });

export const setEditingPageId = (id: string | null) => set({ editingPageId: id });

export const deselectAll = () => set({ ...withSelection(new Set()), contextMenu: null });

export const resetSelection = () =>
  set({ ...withSelection(new Set()), lastClickedPageId: null, editingPageId: null, contextMenu: null });

export const setSelectionFocus = (focus: SelectionFocus) => set({ selectionFocus: focus });

// View.

export const toggleViewMode = () => set({ viewMode: state().viewMode === "grid" ? "table" : "grid" });
export const setGridZoom = (zoom: number) => set({ gridZoom: zoom });
export const setTableZoom = (zoom: number) => set({ tableZoom: zoom });
export const setSearchQuery = (query: string) => set({ searchQuery: query });
export const setGrouped = (grouped: boolean) => set({ isGrouped: grouped });

/** The zoom of the view that is shown. */
export const shownZoom = (s: WorkAreaState) => (s.viewMode === "grid" ? s.gridZoom : s.tableZoom);

/** Sets the shown view's zoom, kept within the zoom's range. */
export function setShownZoom(value: number) {
  set(state().viewMode === "grid" ? { gridZoom: clampZoom(value) } : { tableZoom: clampZoom(value) });
}

/** The view and zoom the settings ask for, from the first settings of the run only. */
export function applyViewDefaults(config: AppConfig) {
  if (state().viewDefaultsApplied) return;
  set({
    viewDefaultsApplied: true,
    ...(config.default_view_mode === "table" && { viewMode: "table" }),
    ...(typeof config.default_zoom_level === "number" && { gridZoom: config.default_zoom_level }),
  });
}

// Dialogs and previews.

export function toggleSettings() {
  const { isSettingsOpen } = state();
  set(isSettingsOpen ? { isSettingsOpen: false } : { isSettingsOpen: true, activeTab: "sort-ocr" });
}

export const setActiveTab = (tab: SettingsTab) => set({ activeTab: tab });

/** Opens the main preview when a page is selected (it shows the first selected one); closes it. */
export function setQuickLookOpen(open: boolean) {
  set({ isQuickLookOpen: open && state().selectedPageIds.size > 0 });
}

/** The main preview of `id` alone. */
export const openPreviewOf = (id: string) => set({ selectedPageIds: new Set([id]), isQuickLookOpen: true });

export const setSidePanelQuickLookOpen = (open: boolean) => set({ isSidePanelQuickLookOpen: open });
export const setSidePanelQuickLookIndex = (index: number) => set({ sidePanelQuickLookIndex: index });

/** One page back or on in the side panel's list of `count` pages, staying within it. */
export function stepSidePanelQuickLook(count: number, step: -1 | 1) {
  set({ sidePanelQuickLookIndex: Math.max(0, Math.min(count - 1, state().sidePanelQuickLookIndex + step)) });
}

export const setQuitConfirmOpen = (open: boolean) => set({ isQuitConfirmOpen: open });
export const setClosePdfConfirmOpen = (open: boolean) => set({ isClosePdfConfirmOpen: open });
export const setFeedbackOpen = (open: boolean) => set({ isFeedbackOpen: open });
export const setGroupingDialogOpen = (open: boolean) => set({ isGroupingDialogOpen: open });

// The OCR run.

export const setOcrStatus = (status: OcrStatus) => set({ ocrStatus: status });

/** Back to "not run" for a newly opened (or closed) file; a running run keeps its state. */
export function resetOcrStatus() {
  if (state().ocrStatus !== "running") set({ ocrStatus: "idle" });
}
