import { act, renderHook } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { useGrouping } from "./useGrouping";

describe("useGrouping", () => {
  it("switching on asks first; switching off is immediate", () => {
    const { result } = renderHook(() => useGrouping(vi.fn()));
    act(() => result.current.handleToggleGrouping());
    expect([result.current.isGroupingDialogOpen, result.current.isGrouped]).toEqual([true, false]);
    act(() => result.current.handleGroupAsIs());
    expect([result.current.isGroupingDialogOpen, result.current.isGrouped]).toEqual([false, true]);
    act(() => result.current.handleToggleGrouping());
    expect([result.current.isGroupingDialogOpen, result.current.isGrouped]).toEqual([false, false]);
  });

  it("cancel closes without grouping", () => {
    const { result } = renderHook(() => useGrouping(vi.fn()));
    act(() => result.current.handleToggleGrouping());
    act(() => result.current.handleGroupingCancel());
    expect([result.current.isGroupingDialogOpen, result.current.isGrouped]).toEqual([false, false]);
  });

  it.each([
    ["a sort that finishes", () => Promise.resolve()],
    ["a sort that fails", () => Promise.reject(new Error("refused"))],
  ])("sort then group waits for %s and groups", async (_, sort) => {
    let finish: () => void = () => {};
    const autoSort = vi.fn(() => new Promise<void>((resolve) => (finish = resolve)).then(sort));
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const { result } = renderHook(() => useGrouping(autoSort));
    act(() => result.current.handleToggleGrouping());
    let done: Promise<void> = Promise.resolve();
    act(() => {
      done = result.current.handleSortAndGroup();
    });
    expect([result.current.isGroupingDialogOpen, result.current.isGrouped]).toEqual([false, false]);
    await act(async () => {
      finish();
      await done;
    });
    expect(autoSort).toHaveBeenCalledOnce();
    expect(result.current.isGrouped).toBe(true);
  });
});
