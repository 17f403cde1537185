// Answers the window's close requests: with unsaved changes the request is held back and the quit
// confirmation asked for; otherwise the window goes.
import { useEffect, useRef } from "react";
import { CLOSE_REQUESTED } from "../lib/events";
import { listen } from "../lib/ipc";
import { destroyWindow } from "../lib/shell";

export function useWindowCloseGuard(unsavedChanges: boolean, askToQuit: () => void) {
  const state = useRef({ unsavedChanges, askToQuit });
  state.current = { unsavedChanges, askToQuit };

  useEffect(
    () =>
      listen(CLOSE_REQUESTED, () => {
        if (state.current.unsavedChanges) {
          state.current.askToQuit();
        } else {
          destroyWindow().catch((error: unknown) => console.error("[close request]", error));
        }
      }),
    [],
  );
}
