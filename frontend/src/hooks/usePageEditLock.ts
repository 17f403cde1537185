// While a full OCR run reads the pages, the page list must stay as the run found it: the run puts
// its result in place of the whole list when it ends, so an edit made meanwhile would silently be
// lost. Every road that edits the list (views, toolbar, keys, drops, undo and redo) goes through
// these guarded forms, which refuse while the lock is held; the OCR run itself uses the history's
// own setter.
import { useCallback, useRef } from "react";

interface PageEdits<T> {
  set: (list: T[]) => void;
  undo: () => void;
  redo: () => void;
}

export function usePageEditLock<T>(locked: boolean, { set, undo, redo }: PageEdits<T>): PageEdits<T> {
  // Handlers held by listeners must see the lock of the moment.
  const lockedNow = useRef(locked);
  lockedNow.current = locked;
  return {
    set: useCallback((list: T[]) => void (lockedNow.current || set(list)), [set]),
    undo: useCallback(() => void (lockedNow.current || undo()), [undo]),
    redo: useCallback(() => void (lockedNow.current || redo()), [redo]),
  };
}
