// Answers the window's close requests: with unsaved changes the request is held back and the quit
// confirmation asked for; otherwise the window goes.
import { useEffect, useEffectEvent } from "react";
import { CLOSE_REQUESTED } from "../lib/events";
import { listen } from "../lib/ipc";
import { destroyWindow } from "../lib/shell";

export function useWindowCloseGuard(unsavedChanges: boolean, askToQuit: () => void) {
  const onCloseRequested = useEffectEvent(() => {
    if (unsavedChanges) {
      askToQuit();
    } else {
      destroyWindow().catch((error: unknown) => console.error("[close request]", error));
    }
  });

  useEffect(() => listen(CLOSE_REQUESTED, () => onCloseRequested()), []);
}
