import { act, renderHook } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { usePageEditLock } from "./usePageEditLock";
import { usePageHistory } from "./usePageHistory";

describe("usePageEditLock", () => {
  it("refuses edits, undo and redo while locked and lets them through again afterwards", () => {
    const hook = renderHook(
      ({ locked }) => {
        const history = usePageHistory<string>(["a"]);
        return { history, edits: usePageEditLock(locked, history) };
      },
      { initialProps: { locked: false } },
    );
    act(() => hook.result.current.edits.set(["b"]));
    hook.rerender({ locked: true });
    act(() => hook.result.current.edits.set(["c"]));
    act(() => hook.result.current.edits.undo());
    expect(hook.result.current.history.state).toEqual(["b"]);
    // The run's own result goes through the history itself.
    act(() => hook.result.current.history.set(["ocr"]));
    hook.rerender({ locked: false });
    act(() => hook.result.current.edits.undo());
    expect(hook.result.current.history.state).toEqual(["b"]);
  });
});
