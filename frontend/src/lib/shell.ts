// Plugin commands of the window and the application that the page uses.
import { invoke } from "./ipc";
import type { UpdateHandle } from "../types/update";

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

/** Asks the update endpoint for a newer release: its handle, or null when this version is current. */
export const checkUpdate = (args: { timeout: number; headers: Record<string, string>; proxy?: string }) =>
  invoke<UpdateHandle | null>("plugin:updater|check", args);
/** Downloads, verifies and installs a checked release; progress arrives as the named event. */
export const downloadAndInstallUpdate = (args: { rid: number; timeout: number; event: string }) =>
  invoke<null>("plugin:updater|download_and_install", args);
/** Starts the application again (after an installed update). */
export const restartApp = () => invoke<null>("plugin:process|restart");
