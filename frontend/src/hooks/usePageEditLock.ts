// While a full OCR run reads the pages, or a save writes them, the page list must stay as the run or
// the save found it: each puts its result in place of the whole list when it ends, so an edit made
// meanwhile would silently be lost, or be made on a list that no longer describes the saved file.
// Every road that changes the list (views, toolbar, keys, drops, undo and redo, opening and closing
// files) goes through these guarded forms, which refuse while the lock is held; the run and the save
// themselves write through the history's own setters.
import { useCallback, useMemo, useRef } from "react";

interface PageEdits<T> {
  set: (list: T[]) => void;
  undo: () => void;
  redo: () => void;
  reset: (list: T[]) => void;
}

export function usePageEditLock<T>({ set, undo, redo, reset }: PageEdits<T>) {
  // A ref, not state: the run releases the lock and hands its list on in the same moment. It counts
  // its holders, so one that lets go leaves the list locked for another.
  const holders = useRef(0);
  const lock = useCallback((on: boolean) => {
    holders.current = Math.max(0, holders.current + (on ? 1 : -1));
  }, []);
  const guardedSet = useCallback((list: T[]) => void (holders.current > 0 || set(list)), [set]);
  const guardedUndo = useCallback(() => void (holders.current > 0 || undo()), [undo]);
  const guardedRedo = useCallback(() => void (holders.current > 0 || redo()), [redo]);
  const guardedReset = useCallback((list: T[]) => void (holders.current > 0 || reset(list)), [reset]);
  /** For the keys, which then do nothing rather than have their change refused. */
  const isLocked = useCallback(() => holders.current > 0, []);
  return useMemo(
    () => ({ set: guardedSet, undo: guardedUndo, redo: guardedRedo, reset: guardedReset, lock, isLocked }),
    [guardedSet, guardedUndo, guardedRedo, guardedReset, lock, isLocked],
  );
}
