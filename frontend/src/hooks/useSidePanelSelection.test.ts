import { act, renderHook } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { CTRL, NO_KEYS, SHIFT, makePages } from "../test/pages";
import { useSidePanelSelection } from "./useSidePanelSelection";

const entries = makePages(5, "/d/extra.pdf").map((entry) => ({ ...entry, id: `add-${entry.id}` }));
const id = (n: number) => `add-/d/extra.pdf-${n}`;

function renderSide() {
  const onFocus = vi.fn();
  const hook = renderHook(({ list }) => useSidePanelSelection(list, onFocus), { initialProps: { list: entries } });
  const ids = () => [...hook.result.current.selectedSidePanelIds];
  return { ...hook, onFocus, ids };
}

describe("useSidePanelSelection", () => {
  it("a plain click on the only selected entry clears the selection", () => {
    const { result, ids, onFocus } = renderSide();
    act(() => result.current.handleSelectSidePanelPage(id(1), NO_KEYS));
    expect(ids()).toEqual([id(1)]);
    expect(onFocus).toHaveBeenCalled();
    act(() => result.current.handleSelectSidePanelPage(id(1), NO_KEYS));
    expect(ids()).toEqual([]);
    expect(result.current.sidePanelAnchorId).toBe(id(1));
  });

  it("Ctrl toggles, Shift adds the range from the anchor in side-panel order", () => {
    const { result, ids } = renderSide();
    act(() => result.current.handleSelectSidePanelPage(id(4), NO_KEYS));
    act(() => result.current.handleSelectSidePanelPage(id(1), CTRL));
    act(() => result.current.handleSelectSidePanelPage(id(3), SHIFT));
    expect(ids()).toEqual([id(4), id(1), id(2), id(3)]);
    expect(result.current.sidePanelAnchorId).toBe(id(1));
    act(() => result.current.handleSelectSidePanelPage(id(2), CTRL));
    expect(ids()).toEqual([id(4), id(1), id(3)]);
  });

  it("Shift with an anchor that is gone changes nothing; without an anchor it is a plain click", () => {
    const { result, ids } = renderSide();
    act(() => result.current.handleSelectSidePanelPage(id(0), SHIFT));
    expect(ids()).toEqual([id(0)]);
    act(() => result.current.handleSelectSidePanelPage("add-elsewhere", SHIFT));
    expect(ids()).toEqual([id(0)]);
  });

  it("a replaced or emptied list clears the selection and the anchor", () => {
    const { result, ids, rerender } = renderSide();
    act(() => result.current.handleSelectSidePanelPage(id(0), NO_KEYS));
    rerender({ list: [...entries] });
    expect(ids()).toEqual([]);
    expect(result.current.sidePanelAnchorId).toBeNull();
    act(() => result.current.handleSelectSidePanelPage(id(0), NO_KEYS));
    rerender({ list: [] });
    expect(ids()).toEqual([]);
  });
});
