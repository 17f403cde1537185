import type { DragEndEvent, DragOverEvent, DragStartEvent } from "@dnd-kit/core";
import { act, renderHook } from "@testing-library/react";
import { toast } from "sonner";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { sidePanelDragPages } from "../lib/pageDragAndDrop";
import { selectPages } from "../lib/workAreaStore";
import { makePages } from "../test/pages";
import { DROP_ANIMATION_MS, usePageDragAndDrop } from "./usePageDragAndDrop";

vi.mock("sonner", () => ({ toast: { success: vi.fn() } }));

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(1700000000123);
});
afterEach(() => {
  vi.useRealTimers();
  vi.clearAllMocks();
});

const pages = makePages(4);
const side = makePages(3, "/d/extra.pdf").map((page) => ({ ...page, id: `add-${page.id}` }));
const id = (i: number) => (pages[i] as { id: string }).id;

const item = (key: string, data?: unknown) => ({ id: key, data: { current: data } });
const start = (key: string, data?: unknown) => ({ active: item(key, data) }) as unknown as DragStartEvent;
const over = (key: string | null) => ({ over: key === null ? null : { id: key } }) as unknown as DragOverEvent;
const end = (key: string, target: string | null, data?: unknown) =>
  ({ active: item(key, data), over: target === null ? null : { id: target } }) as unknown as DragEndEvent;

function setup(selected: string[] = []) {
  const setPages = vi.fn();
  selectPages(new Set(selected));
  const hook = renderHook(() => usePageDragAndDrop(pages, setPages));
  return { setPages, hook };
}

describe("usePageDragAndDrop", () => {
  it("a reorder drop is one history step and pauses the grids for 300 ms, restarted by a new drop", () => {
    const { setPages, hook } = setup([id(1), id(3)]);
    act(() => hook.result.current.handleDragStart(start(id(3))));
    expect(hook.result.current.activeId).toBe(id(3));
    act(() => hook.result.current.handleDragEnd(end(id(3), id(0))));
    expect(setPages).toHaveBeenCalledExactlyOnceWith([pages[1], pages[3], pages[0], pages[2]]);
    expect([hook.result.current.activeId, hook.result.current.isDropAnimating]).toEqual([null, true]);
    act(() => vi.advanceTimersByTime(DROP_ANIMATION_MS - 50));
    act(() => hook.result.current.handleDragEnd(end(id(0), id(2))));
    act(() => vi.advanceTimersByTime(DROP_ANIMATION_MS - 50));
    expect(hook.result.current.isDropAnimating).toBe(true);
    act(() => vi.advanceTimersByTime(50));
    expect(hook.result.current.isDropAnimating).toBe(false);
  });

  it("a drop on itself or on nothing changes nothing", () => {
    const { setPages, hook } = setup();
    act(() => hook.result.current.handleDragEnd(end(id(1), id(1))));
    act(() => hook.result.current.handleDragEnd(end(id(1), null)));
    expect(setPages).not.toHaveBeenCalled();
    expect(hook.result.current.isDropAnimating).toBe(false);
  });

  it("side-panel pages: the insertion follows the target; the drop inserts copies in one step with a toast", () => {
    const { setPages, hook } = setup();
    const selectedSide = new Set([side[0]?.id as string, side[2]?.id as string]);
    const data = {
      page: side[2],
      pages: sidePanelDragPages(side[2] as never, side, selectedSide),
      source: "sidePanel",
    };
    act(() => hook.result.current.handleDragStart(start(`side-${side[2]?.id}`, data)));
    expect(hook.result.current.isDraggingFromSidePanel).toBe(true);
    const steps: [string | null, number | null][] = [
      [id(2), 2],
      ["main-grid-end", 4],
      ["side-panel-drop-zone", null],
      [null, null],
      [id(1), 1],
    ];
    for (const [target, index] of steps) {
      act(() => hook.result.current.handleDragOver(over(target)));
      expect(hook.result.current.insertionIndex).toBe(index);
    }
    act(() => hook.result.current.handleDragEnd(end(`side-${side[2]?.id}`, id(1), data)));
    const inserted = setPages.mock.calls[0]?.[0] as { id: string }[];
    expect(inserted.map((page) => page.id)).toEqual([
      id(0),
      "inserted-1700000000123-0-0",
      "inserted-1700000000123-1-2",
      id(1),
      id(2),
      id(3),
    ]);
    expect(toast.success).toHaveBeenCalledWith("2 ページを位置 2 に挿入しました");
    expect(hook.result.current.isDraggingFromSidePanel).toBe(false);
    expect(hook.result.current.isDropAnimating).toBe(false);
  });

  it("a side-panel drop back on the panel inserts nothing; a cancel clears the drag", () => {
    const { setPages, hook } = setup();
    const data = { page: side[0], pages: [side[0]], source: "sidePanel" };
    act(() => hook.result.current.handleDragStart(start(`side-${side[0]?.id}`, data)));
    act(() => hook.result.current.handleDragOver(over("side-panel-drop-zone")));
    act(() => hook.result.current.handleDragEnd(end(`side-${side[0]?.id}`, "side-panel-drop-zone", data)));
    expect(setPages).not.toHaveBeenCalled();
    act(() => hook.result.current.handleDragStart(start(`side-${side[0]?.id}`, data)));
    act(() => hook.result.current.handleDragOver(over(id(0))));
    act(() => hook.result.current.handleDragCancel());
    expect([hook.result.current.activeId, hook.result.current.insertionIndex]).toEqual([null, null]);
    expect(hook.result.current.isDraggingFromSidePanel).toBe(false);
    expect(toast.success).not.toHaveBeenCalled();
  });
});
