import { describe, expect, it } from "vitest";
import { shortcutAction, type KeyPress } from "./keyBindings";

const press = (key: string, modifiers: Partial<KeyPress> = {}): KeyPress => ({
  key,
  ctrlKey: false,
  metaKey: false,
  shiftKey: false,
  ...modifiers,
});
const ctrl = { ctrlKey: true };
const meta = { metaKey: true };
const ctrlShift = { ctrlKey: true, shiftKey: true };

describe("shortcutAction", () => {
  // [what, press, action outside a field, action in a field]
  it.each([
    ["Ctrl+Z", press("z", ctrl), "undo", "undo"],
    ["Meta+Z", press("z", meta), "undo", "undo"],
    ["Ctrl+Z with Caps Lock", press("Z", ctrl), "undo", "undo"],
    ["Ctrl+Shift+Z", press("Z", ctrlShift), "redo", "redo"],
    ["Ctrl+Shift+Z with Caps Lock", press("z", ctrlShift), "redo", "redo"],
    ["Ctrl+Y", press("y", ctrl), "redo", "redo"],
    ["Ctrl+Shift+Y", press("Y", ctrlShift), "redo", "redo"],
    ["Ctrl+S", press("s", ctrl), "save", "save"],
    ["Ctrl+S with Caps Lock", press("S", ctrl), "save", "save"],
    ["Meta+S", press("s", meta), "save", "save"],
    ["Ctrl+Shift+S", press("S", ctrlShift), "saveAs", "saveAs"],
    ["Ctrl+Shift+S with Caps Lock", press("s", ctrlShift), "saveAs", "saveAs"],
    ["Ctrl+D", press("d", ctrl), "duplicate", "duplicate"],
    ["Ctrl+Shift+D", press("D", ctrlShift), "duplicate", "duplicate"],
    ["Ctrl+A", press("a", ctrl), "selectAll", null],
    ["Ctrl+Shift+A", press("A", ctrlShift), "selectAll", null],
    ["Delete", press("Delete"), "delete", null],
    ["Backspace", press("Backspace"), "delete", null],
    ["Ctrl+Delete", press("Delete", ctrl), null, null],
    ["Escape", press("Escape"), "deselect", null],
    ["Meta+Escape", press("Escape", meta), null, null],
    ["Home", press("Home"), "moveFirst", null],
    ["Shift+Home", press("Home", { shiftKey: true }), "moveFirst", null],
    ["End", press("End"), "moveLast", null],
    ["Ctrl+End", press("End", ctrl), null, null],
    ["plain z", press("z"), null, null],
    ["Ctrl+X", press("x", ctrl), null, null],
    ["Space", press(" "), null, null],
  ] as const)("%s", (_what, keyPress, outside, inside) => {
    expect(shortcutAction(keyPress, false)).toBe(outside);
    expect(shortcutAction(keyPress, true)).toBe(inside);
  });
});
