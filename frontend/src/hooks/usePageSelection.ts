// Selection in the main page list: always over the whole list, never only the visible part. The
// selection itself lives in the work area's store, where the cards read it; these handlers act on
// it with the list as it is when they are called.
import { useCallback, useLayoutEffect } from "react";
import {
  clickPage,
  firstOf,
  keepSelectionWithin,
  selectPages,
  setEditingPageId,
  useWorkArea,
} from "../lib/workAreaStore";
import type { ClickModifiers, PageEntry } from "../types/page";
import { useLatest } from "./useLatest";

export type TrackUserEdit = (pageIndex: number, oldValue: string | null, newValue: string | null) => void;

const selected = () => useWorkArea.getState().selectedPageIds;

export function usePageSelection(
  pages: PageEntry[],
  setPages: (list: PageEntry[]) => void,
  trackUserEdit: TrackUserEdit,
) {
  // Handlers registered once (keys, preview) must see the list as it is when called.
  const current = useLatest(pages);

  // Pages that leave the list leave the selection with it, before the new list is painted.
  useLayoutEffect(() => keepSelectionWithin(pages), [pages]);

  const handleSelectPage = useCallback(
    (id: string, modifiers: ClickModifiers) => clickPage(current.current, id, modifiers),
    [current],
  );

  const handleEditDrawingNumber = useCallback(() => {
    const first = firstOf(selected());
    if (first !== null) setEditingPageId(first);
  }, []);

  const handleUpdateDrawingNumber = useCallback(
    (id: string, text: string) => {
      const value = text === "" ? null : text;
      const pages = current.current;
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
    const pages = current.current;
    if (pages.length > 0) selectPages(new Set(pages.map((page) => page.id)));
  }, [current]);

  /** Selects the first page when nothing is; false for an empty list. */
  const handleQuickLook = useCallback((): boolean => {
    if (selected().size > 0) return true;
    const first = current.current[0];
    if (first === undefined) return false;
    selectPages(new Set([first.id]));
    return true;
  }, [current]);

  const handleQuickLookNavigate = useCallback(
    (direction: "prev" | "next") => {
      const pages = current.current;
      const first = firstOf(selected());
      const position = pages.findIndex((page) => page.id === first);
      if (first === null || position < 0) return;
      const target = direction === "prev" ? Math.max(0, position - 1) : Math.min(pages.length - 1, position + 1);
      selectPages(new Set([(pages[target] as PageEntry).id]));
    },
    [current],
  );

  return {
    handleSelectPage,
    handleEditDrawingNumber,
    handleUpdateDrawingNumber,
    handleSelectAll,
    handleQuickLook,
    handleQuickLookNavigate,
  };
}
