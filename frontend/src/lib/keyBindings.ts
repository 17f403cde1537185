// Which action a key press asks for. Letters are compared in lower case, so Shift and Caps Lock do
// not change which letter is meant; Alt is not looked at.

export type ShortcutAction =
  "undo" | "redo" | "save" | "saveAs" | "duplicate" | "selectAll" | "delete" | "deselect" | "moveFirst" | "moveLast";

export interface KeyPress {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  shiftKey: boolean;
}

/** The focus is where typing goes: a field's own keys (select-all, Backspace) win there. */
export function isTypingTarget(target: EventTarget | null): boolean {
  return (
    target instanceof HTMLInputElement || target instanceof HTMLTextAreaElement || target instanceof HTMLSelectElement
  );
}

/**
 * A modal dialog (terms, confirmations, passwords) has the keys to itself: Delete or Space pressed
 * on its buttons must not act on the pages behind it.
 */
export function isModalDialogOpen(): boolean {
  return document.querySelector('[role="dialog"][data-state="open"]') !== null;
}

export function shortcutAction(press: KeyPress, inField: boolean): ShortcutAction | null {
  if (press.ctrlKey || press.metaKey) {
    switch (press.key.toLowerCase()) {
      case "z":
        return press.shiftKey ? "redo" : "undo";
      case "y":
        return "redo";
      case "s":
        return press.shiftKey ? "saveAs" : "save";
      case "d":
        return "duplicate";
      case "a":
        return inField ? null : "selectAll";
      default:
        return null;
    }
  }
  if (inField) return null;
  switch (press.key) {
    case "Delete":
    case "Backspace":
      return "delete";
    case "Escape":
      return "deselect";
    case "Home":
      return "moveFirst";
    case "End":
      return "moveLast";
    default:
      return null;
  }
}
