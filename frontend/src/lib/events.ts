// Names of the events the native side sends to the page.

/** A PDF path given on the command line, sent once shortly after start. */
export const OPEN_FILE_FROM_ARGS = "open-file-from-args";
/** Files dropped on the window; the payload holds their `paths` and the drop `position`. */
export const FILE_DROP = "file-drop";
/** The window was asked to close; the native side waits for the page to destroy it. */
export const CLOSE_REQUESTED = "close-requested";
