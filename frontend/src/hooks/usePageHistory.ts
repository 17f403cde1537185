// Undo record of the main page list: every edit of the list is one step.
import { useCallback, useMemo, useReducer } from "react";

export interface PageHistory<T> {
  past: T[][];
  present: T[];
  future: T[][];
}

type HistoryAction<T> = { type: "set"; list: T[] } | { type: "undo" } | { type: "redo" } | { type: "reset"; list: T[] };

function historyReducer<T>(history: PageHistory<T>, action: HistoryAction<T>): PageHistory<T> {
  switch (action.type) {
    case "set":
      return { past: [...history.past, history.present], present: action.list, future: [] };
    case "undo": {
      if (history.past.length === 0) return history;
      const previous = history.past[history.past.length - 1] as T[];
      return { past: history.past.slice(0, -1), present: previous, future: [history.present, ...history.future] };
    }
    case "redo": {
      const [next, ...rest] = history.future;
      if (next === undefined) return history;
      return { past: [...history.past, history.present], present: next, future: rest };
    }
    case "reset":
      return { past: [], present: action.list, future: [] };
  }
}

export function usePageHistory<T>(initial: T[] = []) {
  // Changes go through a reducer so that several made by one action apply in call order.
  const [history, dispatch] = useReducer(historyReducer<T>, { past: [], present: initial, future: [] });
  const set = useCallback((list: T[]) => dispatch({ type: "set", list }), []);
  const undo = useCallback(() => dispatch({ type: "undo" }), []);
  const redo = useCallback(() => dispatch({ type: "redo" }), []);
  const reset = useCallback((list: T[]) => dispatch({ type: "reset", list }), []);
  return useMemo(
    () => ({
      state: history.present,
      set,
      undo,
      redo,
      reset,
      canUndo: history.past.length > 0,
      canRedo: history.future.length > 0,
      pastLength: history.past.length,
      /** Every list the record holds: the undo steps, the present list and the redo steps. */
      record: history,
    }),
    [history, set, undo, redo, reset],
  );
}
