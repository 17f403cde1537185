import { renderHook } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { makePages } from "../test/pages";
import { useKeyboardShortcuts, type ShortcutHandlers } from "./useKeyboardShortcuts";
import { useSpaceKey, type SpaceKeyState } from "./useSpaceKey";

function keyDown(init: KeyboardEventInit, target: EventTarget = document.body) {
  const event = new KeyboardEvent("keydown", { bubbles: true, cancelable: true, ...init });
  target.dispatchEvent(event);
  return event;
}

function fieldIn(tag: "input" | "textarea" | "select") {
  const field = document.createElement(tag);
  document.body.append(field);
  return field;
}

afterEach(() => {
  document.body.replaceChildren();
});

describe("useKeyboardShortcuts", () => {
  const names: (keyof ShortcutHandlers)[] = [
    "onUndo",
    "onRedo",
    "onSave",
    "onSaveAs",
    "onDelete",
    "onDuplicate",
    "onSelectAll",
    "onDeselect",
    "onMoveFirst",
    "onMoveLast",
  ];
  const render = () => {
    const handlers = Object.fromEntries(names.map((name) => [name, vi.fn()])) as unknown as ShortcutHandlers;
    renderHook(() => useKeyboardShortcuts(handlers));
    return handlers;
  };

  it("calls the bound handler and suppresses the browser's own action", () => {
    const handlers = render();
    const event = keyDown({ key: "S", ctrlKey: true, shiftKey: true });
    expect(handlers.onSaveAs).toHaveBeenCalledOnce();
    expect(handlers.onSave).not.toHaveBeenCalled();
    expect(event.defaultPrevented).toBe(true);
  });

  it("leaves unbound keys to the browser", () => {
    const handlers = render();
    const event = keyDown({ key: "c", ctrlKey: true });
    expect(event.defaultPrevented).toBe(false);
    for (const name of names) expect(handlers[name]).not.toHaveBeenCalled();
  });

  it.each(["input", "textarea", "select"] as const)(
    "in a %s only the modifier keys act, select-all excepted",
    (tag) => {
      const handlers = render();
      const field = fieldIn(tag);
      const backspace = keyDown({ key: "Backspace" }, field);
      const selectAll = keyDown({ key: "a", ctrlKey: true }, field);
      keyDown({ key: "z", ctrlKey: true }, field);
      expect(handlers.onDelete).not.toHaveBeenCalled();
      expect(handlers.onSelectAll).not.toHaveBeenCalled();
      expect(backspace.defaultPrevented).toBe(false);
      expect(selectAll.defaultPrevented).toBe(false);
      expect(handlers.onUndo).toHaveBeenCalledOnce();
    },
  );

  it("leaves every key to an open modal dialog", () => {
    const handlers = render();
    const dialog = document.createElement("div");
    dialog.setAttribute("role", "dialog");
    dialog.dataset.state = "open";
    const button = document.createElement("button");
    dialog.append(button);
    document.body.append(dialog);
    const event = keyDown({ key: "Delete" }, button);
    keyDown({ key: "s", ctrlKey: true }, button);
    expect(event.defaultPrevented).toBe(false);
    expect(handlers.onDelete).not.toHaveBeenCalled();
    expect(handlers.onSave).not.toHaveBeenCalled();
  });

  it("uses the handlers of the latest render", () => {
    const first = vi.fn();
    const second = vi.fn();
    const { rerender } = renderHook(({ onUndo }) => useKeyboardShortcuts({ ...noop(), onUndo }), {
      initialProps: { onUndo: first },
    });
    rerender({ onUndo: second });
    keyDown({ key: "z", metaKey: true });
    expect(first).not.toHaveBeenCalled();
    expect(second).toHaveBeenCalledOnce();
  });
});

function noop(): ShortcutHandlers {
  const nothing = () => {};
  return {
    onUndo: nothing,
    onRedo: nothing,
    onSave: nothing,
    onSaveAs: nothing,
    onDelete: nothing,
    onDuplicate: nothing,
    onSelectAll: nothing,
    onDeselect: nothing,
    onMoveFirst: nothing,
    onMoveLast: nothing,
  };
}

describe("useSpaceKey", () => {
  const side = makePages(4, "/d/extra.pdf").map((page) => ({ ...page, id: `add-${page.id}` }));
  const state = (overrides: Partial<SpaceKeyState>): SpaceKeyState => ({
    isQuickLookOpen: false,
    setIsQuickLookOpen: vi.fn(),
    isSidePanelQuickLookOpen: false,
    setIsSidePanelQuickLookOpen: vi.fn(),
    setSidePanelQuickLookIndex: vi.fn(),
    selectionFocus: "main",
    isSidePanelOpen: true,
    sidePanelPages: side,
    selectedSidePanelIds: new Set([side[2]!.id, side[1]!.id]),
    handleQuickLook: vi.fn(() => true),
    ...overrides,
  });

  it("closes the side panel's preview first, then the main one", () => {
    const both = state({ isQuickLookOpen: true, isSidePanelQuickLookOpen: true });
    renderHook(() => useSpaceKey(both));
    const event = keyDown({ key: " ", code: "Space" });
    expect(both.setIsSidePanelQuickLookOpen).toHaveBeenCalledWith(false);
    expect(both.setIsQuickLookOpen).not.toHaveBeenCalled();
    expect(event.defaultPrevented).toBe(true);
  });

  it("opens the side panel's preview on its first selected entry when the side panel has the focus", () => {
    const s = state({ selectionFocus: "side" });
    renderHook(() => useSpaceKey(s));
    keyDown({ key: " ", code: "Space" });
    expect(s.setSidePanelQuickLookIndex).toHaveBeenCalledWith(2);
    expect(s.setIsSidePanelQuickLookOpen).toHaveBeenCalledWith(true);
    expect(s.handleQuickLook).not.toHaveBeenCalled();
  });

  it.each([
    ["the main list has the focus", { selectionFocus: "main" as const }],
    ["the side panel is closed", { selectionFocus: "side" as const, isSidePanelOpen: false }],
    [
      "nothing is selected in the side panel",
      { selectionFocus: "side" as const, selectedSidePanelIds: new Set<string>() },
    ],
  ])("opens the main preview when %s", (_when, overrides) => {
    const s = state(overrides);
    renderHook(() => useSpaceKey(s));
    keyDown({ key: " ", code: "Space" });
    expect(s.handleQuickLook).toHaveBeenCalledOnce();
    expect(s.setIsQuickLookOpen).toHaveBeenCalledWith(true);
  });

  it("opens nothing for an empty list, and ignores Space typed into a field", () => {
    const s = state({ handleQuickLook: vi.fn(() => false) });
    renderHook(() => useSpaceKey(s));
    const typed = keyDown({ key: " ", code: "Space" }, fieldIn("input"));
    expect(typed.defaultPrevented).toBe(false);
    expect(s.handleQuickLook).not.toHaveBeenCalled();
    keyDown({ key: " ", code: "Space" });
    expect(s.setIsQuickLookOpen).not.toHaveBeenCalled();
  });
});
