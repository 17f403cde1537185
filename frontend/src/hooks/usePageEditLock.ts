// While a full OCR run reads the pages, the page list must stay as the run found it: the run puts
// its result in place of the whole list when it ends, so an edit made meanwhile would silently be
// lost. Every road that changes the list (views, toolbar, keys, drops, undo and redo, opening and
// closing files) goes through these guarded forms, which refuse while the lock is held; the OCR run
// itself writes through the history's own setter.
import { useCallback, useMemo, useRef } from "react";

interface PageEdits<T> {
  set: (list: T[]) => void;
  undo: () => void;
  redo: () => void;
  reset: (list: T[]) => void;
}

export function usePageEditLock<T>({ set, undo, redo, reset }: PageEdits<T>) {
  // A ref, not state: the run releases the lock and hands its list on in the same moment.
  const locked = useRef(false);
  const lock = useCallback((on: boolean) => {
    locked.current = on;
  }, []);
  const guardedSet = useCallback((list: T[]) => void (locked.current || set(list)), [set]);
  const guardedUndo = useCallback(() => void (locked.current || undo()), [undo]);
  const guardedRedo = useCallback(() => void (locked.current || redo()), [redo]);
  const guardedReset = useCallback((list: T[]) => void (locked.current || reset(list)), [reset]);
  return useMemo(
    () => ({ set: guardedSet, undo: guardedUndo, redo: guardedRedo, reset: guardedReset, lock }),
    [guardedSet, guardedUndo, guardedRedo, guardedReset, lock],
  );
}
