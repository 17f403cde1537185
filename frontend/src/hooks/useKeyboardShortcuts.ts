// The page's key bindings: one listener on the window for key presses.
import { useEffect, useEffectEvent } from "react";
import { isModalDialogOpen, isTypingTarget, shortcutAction, type ShortcutAction } from "../lib/keyBindings";

export interface ShortcutHandlers {
  onUndo: () => void;
  onRedo: () => void;
  onSave: () => void;
  onSaveAs: () => void;
  onDelete: () => void;
  onDuplicate: () => void;
  onSelectAll: () => void;
  onDeselect: () => void;
  onMoveFirst: () => void;
  onMoveLast: () => void;
}

const handlerOf: Record<ShortcutAction, keyof ShortcutHandlers> = {
  undo: "onUndo",
  redo: "onRedo",
  save: "onSave",
  saveAs: "onSaveAs",
  delete: "onDelete",
  duplicate: "onDuplicate",
  selectAll: "onSelectAll",
  deselect: "onDeselect",
  moveFirst: "onMoveFirst",
  moveLast: "onMoveLast",
};

export function useKeyboardShortcuts(handlers: ShortcutHandlers) {
  // The listener stays for the page's life and calls the handlers of the latest render.
  const run = useEffectEvent((action: ShortcutAction) => handlers[handlerOf[action]]());

  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      const action = shortcutAction(event, isTypingTarget(event.target));
      if (action === null || isModalDialogOpen()) return;
      // Without this the browser would save the page, select the document or go back a page.
      event.preventDefault();
      run(action);
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, []);
}
