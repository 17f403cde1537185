import { act, renderHook } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { usePageHistory } from "./usePageHistory";

describe("usePageHistory", () => {
  it("undoes and redoes steps and reports what is possible", () => {
    const { result } = renderHook(() => usePageHistory<number>());
    expect(result.current).toMatchObject({ state: [], canUndo: false, canRedo: false, pastLength: 0 });

    act(() => result.current.set([1]));
    act(() => result.current.set([1, 2]));
    expect(result.current).toMatchObject({ state: [1, 2], canUndo: true, canRedo: false, pastLength: 2 });

    act(() => result.current.undo());
    expect(result.current).toMatchObject({ state: [1], canRedo: true, pastLength: 1 });
    act(() => result.current.undo());
    act(() => result.current.undo());
    expect(result.current).toMatchObject({ state: [], canUndo: false, pastLength: 0 });

    act(() => result.current.redo());
    act(() => result.current.redo());
    act(() => result.current.redo());
    expect(result.current).toMatchObject({ state: [1, 2], canRedo: false, pastLength: 2 });
  });

  it("empties the future on a new change after an undo", () => {
    const { result } = renderHook(() => usePageHistory<number>());
    act(() => result.current.set([1]));
    act(() => result.current.set([2]));
    act(() => result.current.undo());
    act(() => result.current.set([3]));
    expect(result.current).toMatchObject({ state: [3], canRedo: false, pastLength: 2 });
    act(() => result.current.undo());
    expect(result.current.state).toEqual([1]);
  });

  it("applies several changes of one action in call order", () => {
    const { result } = renderHook(() => usePageHistory<number>());
    act(() => {
      result.current.set([1]);
      result.current.set([1, 2]);
    });
    expect(result.current).toMatchObject({ state: [1, 2], pastLength: 2 });
    act(() => result.current.undo());
    expect(result.current.state).toEqual([1]);
  });

  it("reset makes the loaded list the clean starting point", () => {
    const { result } = renderHook(() => usePageHistory<number>());
    act(() => result.current.set([9]));
    act(() => result.current.reset([1, 2, 3]));
    expect(result.current).toMatchObject({ state: [1, 2, 3], canUndo: false, canRedo: false, pastLength: 0 });
    act(() => result.current.undo());
    expect(result.current.state).toEqual([1, 2, 3]);
  });
});
