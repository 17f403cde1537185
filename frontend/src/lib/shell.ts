// Plugin commands of the window and the application that the page uses.
import { invoke } from "./ipc";

const WINDOW = { label: "main" };

export const appVersion = () => invoke<string>("plugin:app|version");
export const minimizeWindow = () => invoke("plugin:window|minimize", WINDOW);
export const toggleMaximizeWindow = () => invoke("plugin:window|toggle_maximize", WINDOW);
/** Asks the window to close: the request comes back as the close-request event. */
export const closeWindow = () => invoke("plugin:window|close", WINDOW);
/** Destroys the window at once, without a close request; the application ends. */
export const destroyWindow = () => invoke("plugin:window|destroy", WINDOW);
export const startDragging = () => invoke("plugin:window|start_dragging", WINDOW);
export const internalToggleMaximize = () => invoke("plugin:window|internal_toggle_maximize", WINDOW);
/** Opens an address in the system browser. */
export const openExternal = (url: string) => invoke("plugin:shell|open", { path: url });
