import { act, renderHook } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { useShallow } from "zustand/react/shallow";
import {
  deselectAll,
  firstSelectedId,
  openContextMenu,
  resetSelection,
  setEditingPageId,
  useWorkArea,
} from "../lib/workAreaStore";
import { CTRL, META, NO_KEYS, SHIFT, makePages } from "../test/pages";
import type { PageEntry } from "../types/page";
import { usePageHistory } from "./usePageHistory";
import { usePageSelection } from "./usePageSelection";

/** The selection over a real history, as the main page composes them, with the work area's state. */
function renderSelection(pages: PageEntry[]) {
  const trackUserEdit = vi.fn();
  const hook = renderHook(() => {
    const history = usePageHistory<PageEntry>(pages);
    const selection = {
      ...usePageSelection(history.state, history.set, trackUserEdit),
      ...useWorkArea(
        useShallow(({ selectedPageIds, lastClickedPageId, editingPageId, contextMenu }) => ({
          selectedPageIds,
          lastClickedPageId,
          editingPageId,
          contextMenu,
        })),
      ),
      firstSelectedId: useWorkArea(firstSelectedId),
      handleContextMenu: openContextMenu,
      handleDeselectAll: deselectAll,
      resetSelection,
      setEditingPageId,
    };
    return { history, selection };
  });
  const ids = () => [...hook.result.current.selection.selectedPageIds];
  return { ...hook, trackUserEdit, ids };
}

const id = (n: number) => `/d/set.pdf-${n}`;

describe("usePageSelection clicks", () => {
  it("plain click selects exactly one page and sets the anchor, also when it was the only one", () => {
    const { result, ids } = renderSelection(makePages(4));
    act(() => result.current.selection.handleSelectPage(id(1), NO_KEYS));
    act(() => result.current.selection.handleSelectPage(id(2), CTRL));
    act(() => result.current.selection.handleSelectPage(id(3), NO_KEYS));
    expect(ids()).toEqual([id(3)]);
    act(() => result.current.selection.handleSelectPage(id(3), NO_KEYS));
    expect(ids()).toEqual([id(3)]);
    expect(result.current.selection.lastClickedPageId).toBe(id(3));
  });

  it.each([
    ["Ctrl", CTRL],
    ["Meta", META],
  ])("%s toggles and moves the anchor", (_name, keys) => {
    const { result, ids } = renderSelection(makePages(4));
    act(() => result.current.selection.handleSelectPage(id(0), NO_KEYS));
    act(() => result.current.selection.handleSelectPage(id(2), keys));
    expect(ids()).toEqual([id(0), id(2)]);
    expect(result.current.selection.lastClickedPageId).toBe(id(2));
    act(() => result.current.selection.handleSelectPage(id(0), keys));
    expect(ids()).toEqual([id(2)]);
    expect(result.current.selection.firstSelectedId).toBe(id(2));
  });

  it("Shift without an anchor acts as a plain click", () => {
    const { result, ids } = renderSelection(makePages(4));
    act(() => result.current.selection.handleSelectPage(id(2), SHIFT));
    expect(ids()).toEqual([id(2)]);
    expect(result.current.selection.lastClickedPageId).toBe(id(2));
  });

  it("Shift adds the range over the whole list to the selection and keeps the anchor", () => {
    const { result, ids } = renderSelection(makePages(8));
    act(() => result.current.selection.handleSelectPage(id(6), NO_KEYS));
    act(() => result.current.selection.handleSelectPage(id(0), CTRL));
    act(() => result.current.selection.handleSelectPage(id(3), SHIFT));
    expect(ids()).toEqual([id(6), id(0), id(1), id(2), id(3)]);
    expect(result.current.selection.lastClickedPageId).toBe(id(0));
    act(() => result.current.selection.handleSelectPage("missing", SHIFT));
    expect(ids()).toHaveLength(5);
  });

  it("right click on an unselected page selects only it; on a selected page keeps the selection", () => {
    const { result, ids } = renderSelection(makePages(4));
    act(() => result.current.selection.handleSelectPage(id(0), NO_KEYS));
    act(() => result.current.selection.handleSelectPage(id(1), CTRL));
    act(() => result.current.selection.handleContextMenu(id(1), { clientX: 10, clientY: 20 }));
    expect(ids()).toEqual([id(0), id(1)]);
    expect(result.current.selection.contextMenu).toEqual({ x: 10, y: 20, pageId: id(1) });
    act(() => result.current.selection.handleContextMenu(id(3), { clientX: 5, clientY: 6 }));
    expect(ids()).toEqual([id(3)]);
    expect(result.current.selection.lastClickedPageId).toBe(id(1));
  });
});

describe("usePageSelection operations", () => {
  it("select all takes every page, deselect keeps the anchor and closes the menu", () => {
    const { result, ids } = renderSelection(makePages(3));
    act(() => result.current.selection.handleSelectPage(id(1), NO_KEYS));
    act(() => result.current.selection.handleContextMenu(id(1), { clientX: 0, clientY: 0 }));
    act(() => result.current.selection.handleSelectAll());
    expect(ids()).toEqual([id(0), id(1), id(2)]);
    act(() => result.current.selection.handleDeselectAll());
    expect(ids()).toEqual([]);
    expect(result.current.selection.contextMenu).toBeNull();
    expect(result.current.selection.lastClickedPageId).toBe(id(1));
    act(() => result.current.selection.resetSelection());
    expect(result.current.selection.lastClickedPageId).toBeNull();
  });

  it("quick look selects the first page when nothing is selected and refuses an empty list", () => {
    const { result, ids } = renderSelection(makePages(3));
    let opened = false;
    act(() => {
      opened = result.current.selection.handleQuickLook();
    });
    expect(opened).toBe(true);
    expect(ids()).toEqual([id(0)]);
    const empty = renderSelection([]);
    expect(empty.result.current.selection.handleQuickLook()).toBe(false);
  });

  it("quick-look navigation moves a single selection and stops at both ends", () => {
    const { result, ids } = renderSelection(makePages(3));
    act(() => result.current.selection.handleQuickLookNavigate("next"));
    expect(ids()).toEqual([]);
    act(() => result.current.selection.handleSelectPage(id(1), NO_KEYS));
    act(() => result.current.selection.handleSelectPage(id(0), CTRL));
    act(() => result.current.selection.handleQuickLookNavigate("next"));
    expect(ids()).toEqual([id(2)]);
    act(() => result.current.selection.handleQuickLookNavigate("next"));
    expect(ids()).toEqual([id(2)]);
    act(() => result.current.selection.handleQuickLookNavigate("prev"));
    act(() => result.current.selection.handleQuickLookNavigate("prev"));
    act(() => result.current.selection.handleQuickLookNavigate("prev"));
    expect(ids()).toEqual([id(0)]);
    expect(result.current.selection.lastClickedPageId).toBe(id(0));
  });

  it("editing a drawing number records one step only for a different value", () => {
    const { result, trackUserEdit } = renderSelection(makePages(2));
    act(() => result.current.selection.handleSelectPage(id(1), NO_KEYS));
    act(() => result.current.selection.handleEditDrawingNumber());
    expect(result.current.selection.editingPageId).toBe(id(1));

    act(() => result.current.selection.handleUpdateDrawingNumber(id(1), ""));
    expect(result.current.history.pastLength).toBe(0);
    expect(result.current.selection.editingPageId).toBeNull();

    act(() => result.current.selection.handleUpdateDrawingNumber(id(1), "A-101"));
    expect(result.current.history.pastLength).toBe(1);
    expect(result.current.history.state[1]?.drawingNumber).toBe("A-101");
    expect(trackUserEdit).toHaveBeenLastCalledWith(1, null, "A-101");

    act(() => result.current.selection.handleUpdateDrawingNumber(id(1), "A-101"));
    expect(result.current.history.pastLength).toBe(1);

    act(() => result.current.selection.handleUpdateDrawingNumber(id(1), ""));
    expect(result.current.history.state[1]?.drawingNumber).toBeNull();
    expect(trackUserEdit).toHaveBeenLastCalledWith(1, "A-101", null);
    expect(trackUserEdit).toHaveBeenCalledTimes(2);
  });

  it("entries that leave the list leave the selection, anchor, edit and menu", () => {
    const pages = makePages(2);
    const { result, ids } = renderSelection(pages);
    const copy = { ...pages[1]!, id: "dup-1-1-1" };
    act(() => result.current.history.set([...pages, copy]));
    act(() => result.current.selection.handleSelectPage(id(0), NO_KEYS));
    act(() => result.current.selection.handleSelectPage(copy.id, CTRL));
    act(() => result.current.selection.setEditingPageId(copy.id));
    act(() => result.current.selection.handleContextMenu(copy.id, { clientX: 1, clientY: 1 }));
    act(() => result.current.history.undo());
    expect(ids()).toEqual([id(0)]);
    expect(result.current.selection.lastClickedPageId).toBeNull();
    expect(result.current.selection.editingPageId).toBeNull();
    expect(result.current.selection.contextMenu).toBeNull();
  });

  it("keeps the same selection object when nothing left the list", () => {
    const pages = makePages(2);
    const { result } = renderSelection(pages);
    act(() => result.current.selection.handleSelectPage(id(0), NO_KEYS));
    const before = result.current.selection.selectedPageIds;
    act(() => result.current.history.set([...pages].reverse()));
    expect(result.current.selection.selectedPageIds).toBe(before);
  });

  it("a reload with the same ids keeps the selection", () => {
    const { result, ids } = renderSelection(makePages(3));
    act(() => result.current.selection.handleSelectPage(id(2), NO_KEYS));
    act(() => result.current.history.reset(makePages(3)));
    expect(ids()).toEqual([id(2)]);
  });
});
