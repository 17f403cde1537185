// The window's width in CSS pixels, following resizes: the toolbar shows or hides its labels by it.
import { useSyncExternalStore } from "react";

function subscribe(onChange: () => void) {
  window.addEventListener("resize", onChange);
  return () => window.removeEventListener("resize", onChange);
}

const read = () => window.innerWidth;

export function useWindowWidth(): number {
  return useSyncExternalStore(subscribe, read, read);
}
