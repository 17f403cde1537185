// Selection in the main page list: always over the whole list, never only the visible part.
import { useCallback, useState } from "react";
import type { ClickModifiers, PageEntry } from "../types/page";
import { useLatest } from "./useLatest";

export interface ContextMenuState {
  x: number;
  y: number;
  pageId: string;
}

export type TrackUserEdit = (pageIndex: number, oldValue: string | null, newValue: string | null) => void;

function firstOf(ids: Set<string>): string | null {
  for (const id of ids) return id;
  return null;
}

export function usePageSelection(
  pages: PageEntry[],
  setPages: (list: PageEntry[]) => void,
  trackUserEdit: TrackUserEdit,
) {
  const [selectedPageIds, setSelectedPageIds] = useState<Set<string>>(() => new Set());
  const [lastClickedPageId, setLastClickedPageId] = useState<string | null>(null);
  const [editingPageId, setEditingPageId] = useState<string | null>(null);
  const [contextMenu, setContextMenu] = useState<ContextMenuState | null>(null);

  // Handlers registered once (keys, preview) must see the list and selection as they are when called.
  const current = useLatest({ pages, selectedPageIds, lastClickedPageId });

  // Pages that leave the list leave the selection, the anchor, the edit and the menu with it.
  const [prunedFor, setPrunedFor] = useState(pages);
  if (pages !== prunedFor) {
    setPrunedFor(pages);
    const ids = new Set(pages.map((page) => page.id));
    const gone = (id: string | null) => id !== null && !ids.has(id);
    setSelectedPageIds((selected) => {
      if (![...selected].some((id) => !ids.has(id))) return selected;
      return new Set([...selected].filter((id) => ids.has(id)));
    });
    setLastClickedPageId((anchor) => (gone(anchor) ? null : anchor));
    setEditingPageId((editing) => (gone(editing) ? null : editing));
    setContextMenu((menu) => (menu !== null && gone(menu.pageId) ? null : menu));
  }

  const handleSelectPage = useCallback(
    (id: string, modifiers: ClickModifiers) => {
      const { pages, lastClickedPageId: anchor } = current.current;
      if (modifiers.shiftKey && anchor !== null) {
        const from = pages.findIndex((page) => page.id === anchor);
        const to = pages.findIndex((page) => page.id === id);
        if (from < 0 || to < 0) return;
        const range = pages.slice(Math.min(from, to), Math.max(from, to) + 1).map((page) => page.id);
        setSelectedPageIds((selected) => new Set([...selected, ...range]));
        return;
      }
      if (modifiers.ctrlKey || modifiers.metaKey) {
        setSelectedPageIds((selected) => {
          const next = new Set(selected);
          if (!next.delete(id)) next.add(id);
          return next;
        });
      } else {
        setSelectedPageIds(new Set([id]));
      }
      setLastClickedPageId(id);
    },
    [current],
  );

  const handleContextMenu = useCallback((id: string, event: { clientX: number; clientY: number }) => {
    setSelectedPageIds((selected) => (selected.has(id) ? selected : new Set([id])));
    setContextMenu({ x: event.clientX, y: event.clientY, pageId: id });
  }, []);

  const handleEditDrawingNumber = useCallback(() => {
    const first = firstOf(current.current.selectedPageIds);
    if (first !== null) setEditingPageId(first);
  }, [current]);

  const handleUpdateDrawingNumber = useCallback(
    (id: string, text: string) => {
      const value = text === "" ? null : text;
      const { pages } = current.current;
      const entry = pages.find((page) => page.id === id);
      if (entry && entry.drawingNumber !== value) {
        trackUserEdit(entry.pageIndex, entry.drawingNumber, value);
        setPages(pages.map((page) => (page.id === id ? { ...page, drawingNumber: value } : page)));
      }
      setEditingPageId(null);
    },
    [current, setPages, trackUserEdit],
  );

  const handleSelectAll = useCallback(() => {
    const { pages } = current.current;
    if (pages.length > 0) setSelectedPageIds(new Set(pages.map((page) => page.id)));
  }, [current]);

  const handleDeselectAll = useCallback(() => {
    setSelectedPageIds(new Set());
    setContextMenu(null);
  }, []);

  const resetSelection = useCallback(() => {
    setSelectedPageIds(new Set());
    setLastClickedPageId(null);
    setEditingPageId(null);
    setContextMenu(null);
  }, []);

  const handleQuickLook = useCallback((): boolean => {
    const { pages, selectedPageIds } = current.current;
    if (selectedPageIds.size > 0) return true;
    const first = pages[0];
    if (first === undefined) return false;
    setSelectedPageIds(new Set([first.id]));
    return true;
  }, [current]);

  const handleQuickLookNavigate = useCallback(
    (direction: "prev" | "next") => {
      const { pages, selectedPageIds } = current.current;
      const first = firstOf(selectedPageIds);
      const position = pages.findIndex((page) => page.id === first);
      if (first === null || position < 0) return;
      const target = direction === "prev" ? Math.max(0, position - 1) : Math.min(pages.length - 1, position + 1);
      setSelectedPageIds(new Set([(pages[target] as PageEntry).id]));
    },
    [current],
  );

  return {
    selectedPageIds,
    setSelectedPageIds,
    lastClickedPageId,
    editingPageId,
    setEditingPageId,
    contextMenu,
    setContextMenu,
    firstSelectedId: firstOf(selectedPageIds),
    handleSelectPage,
    handleContextMenu,
    handleEditDrawingNumber,
    handleUpdateDrawingNumber,
    handleSelectAll,
    handleDeselectAll,
    resetSelection,
    handleQuickLook,
    handleQuickLookNavigate,
  };
}
