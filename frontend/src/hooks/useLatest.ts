// The values of the latest committed render, for callbacks the page hands out once and calls later
// (key bindings, drag handlers, timers). Effects that only need the latest values of a listener they
// register use useEffectEvent instead.
import { useInsertionEffect, useRef, type RefObject } from "react";

/**
 * A ref holding `value` as of the latest commit. It is written before any layout or passive effect
 * of that commit runs, so effects and the handlers they call never see an older value.
 */
export function useLatest<T>(value: T): RefObject<T> {
  const latest = useRef(value);
  useInsertionEffect(() => {
    latest.current = value;
  });
  return latest;
}
