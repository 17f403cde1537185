import { act, renderHook } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { usePageEditLock } from "./usePageEditLock";
import { usePageHistory } from "./usePageHistory";

describe("usePageEditLock", () => {
  it("refuses every change of the list while locked and lets them through once released", () => {
    const { result } = renderHook(() => {
      const history = usePageHistory<string>(["a"]);
      return { history, edits: usePageEditLock(history) };
    });
    act(() => result.current.edits.set(["b"]));
    act(() => result.current.edits.lock(true));
    act(() => result.current.edits.set(["c"]));
    act(() => result.current.edits.undo());
    act(() => result.current.edits.reset([]));
    expect(result.current.history.state).toEqual(["b"]);
    // The run's own result goes through the history itself.
    act(() => result.current.history.set(["ocr"]));
    act(() => result.current.edits.lock(false));
    act(() => result.current.edits.undo());
    expect(result.current.history.state).toEqual(["b"]);
  });

  it("stays locked while any holder holds it: the end of one does not release the other", () => {
    const { result } = renderHook(() => {
      const history = usePageHistory<string>(["a"]);
      return { history, edits: usePageEditLock(history) };
    });
    act(() => result.current.edits.lock(true));
    act(() => result.current.edits.lock(true));
    act(() => result.current.edits.lock(false));
    expect(result.current.edits.isLocked()).toBe(true);
    act(() => result.current.edits.set(["b"]));
    expect(result.current.history.state).toEqual(["a"]);
    act(() => result.current.edits.lock(false));
    expect(result.current.edits.isLocked()).toBe(false);
    act(() => result.current.edits.set(["b"]));
    expect(result.current.history.state).toEqual(["b"]);
  });
});
