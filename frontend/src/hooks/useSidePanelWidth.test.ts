import { act, renderHook, waitFor } from "@testing-library/react";
import type { PointerEvent } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { makeConfig } from "../test/config";
import { fakeNative } from "../test/fakeNative";
import type { AppConfig } from "../types/config";
import { useSidePanelWidth } from "./useSidePanelWidth";

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

function drag(handleResizeStart: (event: PointerEvent) => void, fromX: number, path: number[]) {
  act(() => handleResizeStart({ button: 0, clientX: fromX, preventDefault: () => {} } as unknown as PointerEvent));
  for (const x of path.slice(0, -1))
    act(() => void window.dispatchEvent(new MouseEvent("pointermove", { clientX: x })));
  act(() => void window.dispatchEvent(new MouseEvent("pointerup", { clientX: path[path.length - 1] })));
}

describe("useSidePanelWidth", () => {
  it("starts from the settings' width unclamped, else 256; the first drag clamps", () => {
    fakeNative({ save_sort_config: () => null });
    const { result, rerender } = renderHook(({ config }) => useSidePanelWidth(config, () => {}), {
      initialProps: { config: null as AppConfig | null },
    });
    expect(result.current.sidePanelWidth).toBe(256);
    rerender({ config: { ...makeConfig(), side_panel_width: 900 } });
    expect(result.current.sidePanelWidth).toBe(900);
    drag(result.current.handleResizeStart, 1000, [1000]);
    expect(result.current.sidePanelWidth).toBe(480);
  });

  it("dragging left widens up to 480, right narrows down to 160; the release saves the whole record", async () => {
    const native = fakeNative({ save_sort_config: () => null });
    const onSaved = vi.fn();
    const config = makeConfig(["A"]);
    const { result } = renderHook(() => useSidePanelWidth(config, onSaved));
    drag(result.current.handleResizeStart, 1000, [950, 400]);
    expect(result.current.sidePanelWidth).toBe(480);
    await waitFor(() => expect(onSaved).toHaveBeenCalledOnce());
    expect(native.calls).toEqual([
      { name: "save_sort_config", args: { config: { ...config, side_panel_width: 480 } } },
    ]);
    expect(onSaved).toHaveBeenCalledWith({ ...config, side_panel_width: 480 });

    drag(result.current.handleResizeStart, 500, [560, 1300]);
    expect(result.current.sidePanelWidth).toBe(160);
    // Listeners are gone after the release: later moves change nothing.
    act(() => void window.dispatchEvent(new MouseEvent("pointermove", { clientX: 0 })));
    expect(result.current.sidePanelWidth).toBe(160);
  });

  it("without settings nothing is saved; a failed save keeps the width and only warns", async () => {
    const native = fakeNative({ save_sort_config: () => new Error("disk full") });
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const onSaved = vi.fn();
    const { result, rerender } = renderHook(({ config }) => useSidePanelWidth(config, onSaved), {
      initialProps: { config: null as AppConfig | null },
    });
    drag(result.current.handleResizeStart, 600, [500]);
    expect(result.current.sidePanelWidth).toBe(356);
    expect(native.calls).toEqual([]);
    rerender({ config: makeConfig() });
    drag(result.current.handleResizeStart, 600, [580]);
    await waitFor(() => expect(warn).toHaveBeenCalled());
    expect(result.current.sidePanelWidth).toBe(376);
    expect(onSaved).not.toHaveBeenCalled();
  });
});
