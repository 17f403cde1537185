import { act, renderHook } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { toast } from "sonner";
import { selectPages, useWorkArea } from "../lib/workAreaStore";
import { makePages } from "../test/pages";
import type { PageEntry } from "../types/page";
import { usePageHistory } from "./usePageHistory";
import { usePageOperations } from "./usePageOperations";
import { usePageSelection } from "./usePageSelection";

vi.mock("sonner", () => ({ toast: { success: vi.fn(), error: vi.fn() } }));

const id = (n: number) => `/d/set.pdf-${n}`;

/** The operations over a real history and selection, as the main page composes them. */
function renderOperations(count: number, selected: number[]) {
  const trackFeature = vi.fn();
  const hook = renderHook(() => {
    const history = usePageHistory<PageEntry>(makePages(count));
    const selection = {
      ...usePageSelection(history.state, history.set, vi.fn()),
      selectedPageIds: useWorkArea((state) => state.selectedPageIds),
    };
    const operations = usePageOperations(history.state, history.set, trackFeature);
    return { history, selection, operations };
  });
  act(() => selectPages(new Set(selected.map(id))));
  const order = () => hook.result.current.history.state.map((page) => page.id);
  const selection = () => [...hook.result.current.selection.selectedPageIds];
  return { ...hook, trackFeature, order, selection };
}

describe("handleDeletePages", () => {
  it.each([
    ["pages 2 and 3 of five: 4 takes the selection", 5, [1, 2], [0, 3, 4], [3]],
    ["selected out of order: the first in list order counts", 5, [3, 1], [0, 2, 4], [2]],
    ["the last two: the new last page", 5, [3, 4], [0, 1, 2], [2]],
    ["every page: empty list, empty selection", 3, [0, 1, 2], [], []],
  ])("%s", (_name, count, selected, remaining, newSelection) => {
    const { result, order, selection, trackFeature } = renderOperations(count, selected);
    act(() => result.current.operations.handleDeletePages());
    expect(order()).toEqual(remaining.map(id));
    expect(selection()).toEqual(newSelection.map(id));
    expect(result.current.history.pastLength).toBe(1);
    expect(trackFeature).toHaveBeenCalledWith("delete", { count: selected.length });
    expect(toast.success).toHaveBeenLastCalledWith(`${selected.length}ページを削除しました`);
  });

  it("can be undone after deleting everything", () => {
    const { result, order } = renderOperations(2, [0, 1]);
    act(() => result.current.operations.handleDeletePages());
    act(() => result.current.history.undo());
    expect(order()).toEqual([id(0), id(1)]);
  });
});

describe("handleDuplicatePage", () => {
  it("puts each copy right after its source, named by time, page and the source's place", () => {
    vi.spyOn(Date, "now").mockReturnValue(1700000000000);
    const { result, order, selection, trackFeature } = renderOperations(3, [2, 0]);
    act(() => result.current.operations.handleDuplicatePage());
    expect(order()).toEqual([id(0), "dup-1700000000000-0-0", id(1), id(2), "dup-1700000000000-2-2"]);
    expect(selection()).toEqual([id(2), id(0)]);
    const copy = result.current.history.state[1] as PageEntry;
    expect({ ...copy, id: id(0) }).toEqual(result.current.history.state[0]);
    expect(trackFeature).toHaveBeenCalledWith("duplicate", { count: 2 });
    expect(toast.success).toHaveBeenLastCalledWith("2ページを複製しました");
    vi.restoreAllMocks();
  });

  it("names copies by the source's place, not its page number, after a reorder", () => {
    vi.spyOn(Date, "now").mockReturnValue(5);
    const { result, order } = renderOperations(3, [0]);
    act(() => result.current.operations.handleMoveLast());
    act(() => result.current.operations.handleDuplicatePage());
    expect(order()).toEqual([id(1), id(2), id(0), "dup-5-0-2"]);
    vi.restoreAllMocks();
  });
});

describe("moves", () => {
  it.each([
    ["handleMoveFirst", [3, 1], [1, 3, 0, 2, 4], "move_first", "先頭に移動しました"],
    ["handleMoveLast", [3, 1], [0, 2, 4, 1, 3], "move_last", "末尾に移動しました"],
    ["handleMoveFirst", [0, 1], [0, 1, 2, 3, 4], "move_first", "先頭に移動しました"],
  ] as const)("%s of %j keeps list order among the moved", (operation, selected, expected, event, message) => {
    const { result, order, selection, trackFeature } = renderOperations(5, [...selected]);
    act(() => result.current.operations[operation]());
    expect(order()).toEqual(expected.map(id));
    expect(selection()).toEqual(selected.map(id));
    // A move that changes nothing is still a step.
    expect(result.current.history.pastLength).toBe(1);
    expect(trackFeature).toHaveBeenCalledWith(event, { count: selected.length });
    expect(toast.success).toHaveBeenLastCalledWith(message);
  });
});

describe("rotation", () => {
  it("four turns bring a page back to 0", () => {
    const { result, trackFeature } = renderOperations(2, []);
    for (let turn = 0; turn < 4; turn++) act(() => result.current.operations.handleRotatePage(id(1), 90));
    expect(result.current.history.state.map((page) => page.rotation)).toEqual([undefined, 0]);
    expect(result.current.history.pastLength).toBe(4);
    expect(trackFeature).toHaveBeenCalledWith("rotate", { angle: 90 });
  });

  it("the menu's rotation turns every selected page in its own step; undo goes back the last selected first", () => {
    const { result, trackFeature } = renderOperations(4, [2, 0, 3]);
    act(() => result.current.operations.rotateSelectedPages());
    const rotations = () => result.current.history.state.map((page) => page.rotation ?? 0);
    expect(rotations()).toEqual([90, 0, 90, 90]);
    expect(result.current.history.pastLength).toBe(3);
    expect(trackFeature).toHaveBeenCalledTimes(3);
    act(() => result.current.history.undo());
    expect(rotations()).toEqual([90, 0, 90, 0]);
    act(() => result.current.history.undo());
    expect(rotations()).toEqual([0, 0, 90, 0]);
  });
});

describe("with nothing selected", () => {
  it.each([
    "handleDeletePages",
    "handleDuplicatePage",
    "handleMoveFirst",
    "handleMoveLast",
    "rotateSelectedPages",
  ] as const)("%s does nothing", (operation) => {
    const { result, trackFeature } = renderOperations(3, []);
    vi.mocked(toast.success).mockClear();
    act(() => result.current.operations[operation]());
    expect(result.current.history.pastLength).toBe(0);
    expect(trackFeature).not.toHaveBeenCalled();
    expect(toast.success).not.toHaveBeenCalled();
  });
});
