// Ctrl (or Meta) + wheel over an element zooms by one step per turn. The wheel event is consumed:
// React's own wheel listeners are passive and cannot stop the browser's page zoom or scrolling, so
// the listener is a native, non-passive one.
import { useEffect, useEffectEvent, type RefObject } from "react";
import { stepZoom, wheelZoomSteps } from "../lib/zoom";

export function useCtrlWheelZoom(
  target: RefObject<HTMLElement | null>,
  zoom: number,
  onZoomChange: ((zoom: number) => void) | undefined,
) {
  const zoomBy = useEffectEvent((steps: number) => {
    if (steps !== 0) onZoomChange?.(stepZoom(zoom, steps));
  });

  useEffect(() => {
    const element = target.current;
    if (element === null) return;
    const onWheel = (event: WheelEvent) => {
      if (!event.ctrlKey && !event.metaKey) return;
      event.preventDefault();
      event.stopPropagation();
      zoomBy(wheelZoomSteps(event.deltaY));
    };
    element.addEventListener("wheel", onWheel, { passive: false });
    return () => element.removeEventListener("wheel", onWheel);
  }, [target]);
}
