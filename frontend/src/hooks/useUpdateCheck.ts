// The update check of the running page: scheduled after a delay while the setting allows it, the
// banner's state, and the download, installation and restart of a found release.
import { useCallback, useEffect, useRef, useState } from "react";
import { listen } from "../lib/ipc";
import { downloadAndInstallUpdate, openExternal, restartApp } from "../lib/shell";
import { updateCheckDelayMs } from "../lib/buildSettings";
import { NO_PROGRESS, applyDownloadEvent, runUpdateCheck, updateAddresses } from "../lib/updateCheck";
import { classifyUpdateError } from "../lib/updateErrors";
import type { ConnectionErrorClass, DownloadEvent, UpdateHandle } from "../types/update";

export interface UpdateState {
  available: boolean;
  version: string | null;
  downloading: boolean;
  progress: number;
  downloaded: boolean;
  dismissed: boolean;
  checkErrorCode: ConnectionErrorClass | null;
  checkFailed: boolean;
  downloadErrorCode: ConnectionErrorClass | null;
  fallbackOnly: boolean;
  fallbackDownloadUrl: string | null;
}

export const INITIAL_UPDATE_STATE: UpdateState = {
  available: false,
  version: null,
  downloading: false,
  progress: 0,
  downloaded: false,
  dismissed: false,
  checkErrorCode: null,
  checkFailed: false,
  downloadErrorCode: null,
  fallbackOnly: false,
  fallbackDownloadUrl: null,
};

const DOWNLOAD_TIMEOUT_MS = 300_000;
const PROGRESS_EVENT = "updater://download-progress";

/** Opens an address in the system browser, or in a window of the page when the opener fails. */
function openInBrowser(url: string) {
  openExternal(url).catch((error: unknown) => {
    console.warn("[updater] shell.open import failed, fallback to window.open:", error);
    window.open(url, "_blank");
  });
}

/**
 * `enabled`: whether the settings allow the check (true until they arrive). Each time it turns true
 * a check is scheduled after `delayMs` (3 s after the start); turning false, or unmounting, cancels a scheduled check and
 * drops the results of one under way. The page openers are absent when the build names no address
 * for them.
 */
export function useUpdateCheck(enabled: boolean, delayMs = updateCheckDelayMs()) {
  const [state, setState] = useState<UpdateState>(INITIAL_UPDATE_STATE);
  const update = useRef<UpdateHandle | null>(null);
  const installing = useRef(false);
  const [addresses] = useState(updateAddresses);

  useEffect(() => {
    // Without an update service and a web site there is nothing to ask.
    if (!enabled || (addresses.manifest === "" && addresses.versionFile === "")) return;
    let current = true;
    const timer = setTimeout(() => {
      void runUpdateCheck(addresses, () => current).then((outcome) => {
        if (!current || outcome === null) return;
        switch (outcome.kind) {
          case "update":
            update.current = outcome.handle;
            setState((s) => ({
              ...s,
              available: true,
              version: outcome.handle.version,
              checkFailed: false,
              checkErrorCode: null,
            }));
            break;
          case "fallback":
            setState((s) => ({
              ...s,
              available: true,
              version: outcome.version,
              fallbackOnly: true,
              fallbackDownloadUrl: outcome.downloadUrl,
              checkFailed: false,
              checkErrorCode: outcome.errorCode,
            }));
            break;
          case "failed":
            setState((s) => ({ ...s, checkFailed: true, checkErrorCode: outcome.errorCode }));
            break;
          case "current":
            break;
        }
      });
    }, delayMs);
    return () => {
      current = false;
      clearTimeout(timer);
    };
  }, [enabled, delayMs, addresses]);

  const downloadAndInstall = useCallback(async () => {
    const handle = update.current;
    if (handle === null || installing.current) return;
    installing.current = true;
    setState((s) => ({ ...s, downloading: true, progress: 0, downloaded: false, downloadErrorCode: null }));
    let counter = NO_PROGRESS;
    let stopListening = () => {};
    try {
      // A bridge that cannot listen fails the download like any other cause: the banner must not
      // be left downloading.
      stopListening = listen<DownloadEvent>(PROGRESS_EVENT, (event) => {
        counter = applyDownloadEvent(counter, event);
        const { progress } = counter;
        setState((s) => (s.downloading ? { ...s, progress } : s));
      });
      await downloadAndInstallUpdate({ rid: handle.rid, timeout: DOWNLOAD_TIMEOUT_MS, event: PROGRESS_EVENT });
      // Only an installed release may offer the restart: the download's end alone is not enough.
      setState((s) => ({ ...s, downloading: false, downloaded: true, progress: 100 }));
    } catch (error) {
      const message = error instanceof Error ? error.message : String(error);
      console.error(`[updater] ダウンロードに失敗: ${message}`);
      setState((s) => ({ ...s, downloading: false, downloadErrorCode: classifyUpdateError(message) }));
    } finally {
      stopListening();
      installing.current = false;
    }
  }, []);

  const relaunch = useCallback(() => {
    restartApp().catch((error: unknown) => console.error("[updater] restart failed", error));
  }, []);

  const dismiss = useCallback(() => setState((s) => ({ ...s, dismissed: true })), []);

  const releasePage = state.fallbackDownloadUrl ?? addresses.downloadPage;
  const openReleasePage = useCallback(() => openInBrowser(releasePage), [releasePage]);
  const openChangelogPage = useCallback(() => openInBrowser(addresses.changelogPage), [addresses]);

  return {
    ...state,
    downloadAndInstall,
    relaunch,
    dismiss,
    openReleasePage: releasePage === "" ? undefined : openReleasePage,
    openChangelogPage: addresses.changelogPage === "" ? undefined : openChangelogPage,
  };
}
