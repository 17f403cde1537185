// The steps of the update check: the proxy for the manifest, the updater's check with one retry
// without the proxy and the diagnosis, and the version file on the web site as the fallback. Also
// the version comparison and the arithmetic of the download's progress.
import type { ConnectionErrorClass, DownloadEvent, UpdateHandle } from "../types/update";
import { updateManifestUrl } from "./buildSettings";
import { diagnoseUpdateConnection, resolveUpdateProxy } from "./commands";
import { appVersion, checkUpdate } from "./shell";
import { siteAddress } from "./site";
import { classifyUpdateError } from "./updateErrors";

/** Where the check looks; an empty address is one the build does not name. */
export interface UpdateAddresses {
  manifest: string;
  versionFile: string;
  downloadPage: string;
  changelogPage: string;
}

export function updateAddresses(): UpdateAddresses {
  return {
    manifest: updateManifestUrl(),
    versionFile: siteAddress("/version.json"),
    downloadPage: siteAddress("/download"),
    changelogPage: siteAddress("/changelog"),
  };
}

const CHECK_OPTIONS = { timeout: 30_000, headers: { "User-Agent": "Mervane-Updater/1.0" } };
const VERSION_FILE_TIMEOUT_MS = 15_000;

const messageOf = (error: unknown) => (error instanceof Error ? error.message : String(error));

/**
 * Compares two version texts part by part ("v" prefix dropped, missing parts 0); above 0 when `a`
 * is newer. A part that is not a number makes the difference NaN, which never counts as newer.
 */
export function compareVersions(a: string, b: string): number {
  const parts = (version: string) =>
    version
      .replace(/^v/, "")
      .split(".")
      .map((part) => (part === "" ? 0 : /^[0-9]+$/.test(part) ? Number(part) : NaN));
  const left = parts(a);
  const right = parts(b);
  for (let i = 0; i < Math.max(left.length, right.length); i++) {
    const x = left[i] ?? 0;
    const y = right[i] ?? 0;
    if (x !== y) return x - y;
  }
  return 0;
}

/** The proxy the system prescribes for the manifest; a failed detection means a direct connection. */
export async function detectUpdateProxy(manifestUrl: string): Promise<string | null> {
  try {
    const proxy = await resolveUpdateProxy(manifestUrl);
    console.log(`[updater] プロキシ検出結果: ${proxy ?? "直接接続"}`);
    return proxy;
  } catch (error) {
    console.warn("[updater] プロキシ検出に失敗: ", error);
    return null;
  }
}

export interface CheckResult {
  result: UpdateHandle | null;
  errorCode: ConnectionErrorClass | null;
}

/**
 * The updater's check; a failure through a proxy is tried once more without it, and when that fails
 * too the native diagnosis names the cause (the retry's message when the diagnosis cannot).
 */
export async function checkWithRetry(proxy: string | null): Promise<CheckResult> {
  try {
    const result = await checkUpdate(proxy === null ? CHECK_OPTIONS : { ...CHECK_OPTIONS, proxy });
    return { result, errorCode: null };
  } catch (error) {
    const message = messageOf(error);
    console.warn(`[updater] 1回目の確認に失敗: ${message}`);
    if (proxy === null) return { result: null, errorCode: classifyUpdateError(message) };
  }
  console.log("[updater] プロキシなしでリトライ...");
  let retryMessage: string;
  try {
    return { result: await checkUpdate(CHECK_OPTIONS), errorCode: null };
  } catch (error) {
    retryMessage = messageOf(error);
    console.warn(`[updater] リトライも失敗: ${retryMessage}`);
  }
  try {
    const diagnosis = await diagnoseUpdateConnection();
    console.log(
      `[updater] 診断結果: tls_ok=${diagnosis.tls_ok}, proxy=${diagnosis.proxy_used}, error=${diagnosis.error_code}`,
    );
    return { result: null, errorCode: diagnosis.error_code ?? classifyUpdateError(retryMessage) };
  } catch {
    return { result: null, errorCode: classifyUpdateError(retryMessage) };
  }
}

export interface FallbackVersion {
  version: string;
  downloadUrl: string;
}

// The version file is outside input: only a web address may reach the system browser.
const isWebAddress = (value: unknown): value is string =>
  typeof value === "string" && /^https?:\/\/[^\s]+$/i.test(value);

/** A newer version named by the web site's version file, or null (also on every failure). */
export async function fallbackVersionCheck(
  addresses: Pick<UpdateAddresses, "versionFile" | "downloadPage"> = updateAddresses(),
): Promise<FallbackVersion | null> {
  if (addresses.versionFile === "") return null;
  try {
    const controller = new AbortController();
    // The limit covers the whole read: a site that stalls in the middle of the body is given up too.
    const timer = setTimeout(() => controller.abort(), VERSION_FILE_TIMEOUT_MS);
    let file: unknown;
    try {
      const response = await fetch(addresses.versionFile, { signal: controller.signal, cache: "no-store" });
      if (!response.ok) return null;
      file = await response.json();
    } finally {
      clearTimeout(timer);
    }
    if (typeof file !== "object" || file === null) return null;
    const { version, download_url } = file as { version?: unknown; download_url?: unknown };
    if (typeof version !== "string") return null;
    const running = await appVersion();
    if (!(compareVersions(version, running) > 0)) return null;
    // The banner puts its own "v" in front.
    return {
      version: version.replace(/^v/, ""),
      downloadUrl: isWebAddress(download_url) ? download_url : addresses.downloadPage,
    };
  } catch (error) {
    console.warn("[updater] フォールバックバージョン確認に失敗:", error);
    return null;
  }
}

/** What one check found. */
export type CheckOutcome =
  | { kind: "update"; handle: UpdateHandle }
  | { kind: "fallback"; version: string; downloadUrl: string; errorCode: ConnectionErrorClass | null }
  | { kind: "failed"; errorCode: ConnectionErrorClass }
  | { kind: "current" };

/**
 * One whole check. Answers null when `isCurrent` turned false on the way (the check was abandoned).
 * A build without an update endpoint asks only the version file, and a failure there is no failed
 * check: there was no update service to fail.
 */
export async function runUpdateCheck(
  addresses: UpdateAddresses,
  isCurrent: () => boolean,
): Promise<CheckOutcome | null> {
  let errorCode: ConnectionErrorClass | null = null;
  if (addresses.manifest !== "") {
    try {
      const proxy = await detectUpdateProxy(addresses.manifest);
      if (!isCurrent()) return null;
      const checked = await checkWithRetry(proxy);
      if (checked.errorCode === null) {
        if (checked.result !== null) {
          console.log(`[updater] 新バージョン検出: v${checked.result.version}`);
          return { kind: "update", handle: checked.result };
        }
        console.log("[updater] 最新バージョンです");
        return { kind: "current" };
      }
      errorCode = checked.errorCode;
    } catch (error) {
      const message = messageOf(error);
      console.error(`[updater] アップデート確認に失敗: ${message}`);
      errorCode = classifyUpdateError(message);
    }
    console.log("[updater] プライマリ失敗、フォールバックで確認...");
  }
  if (!isCurrent()) return null;
  const fallback = await fallbackVersionCheck(addresses);
  if (fallback !== null) {
    console.log(`[updater] フォールバックで新バージョン検出: v${fallback.version}`);
    return { kind: "fallback", ...fallback, errorCode };
  }
  return errorCode === null ? { kind: "current" } : { kind: "failed", errorCode };
}

/** The download's counters: the announced length, the bytes so far and the whole percent shown. */
export interface DownloadProgress {
  total: number;
  received: number;
  progress: number;
}

export const NO_PROGRESS: DownloadProgress = { total: 0, received: 0, progress: 0 };

/** Applies one progress event; without an announced length the percent waits for the end. */
export function applyDownloadEvent(counter: DownloadProgress, event: DownloadEvent): DownloadProgress {
  switch (event.event) {
    case "Started":
      return { ...counter, total: event.data.contentLength ?? 0 };
    case "Progress": {
      const received = counter.received + event.data.chunkLength;
      const progress =
        counter.total > 0 ? Math.min(100, Math.round((received / counter.total) * 100)) : counter.progress;
      return { ...counter, received, progress };
    }
    case "Finished":
      return { ...counter, progress: 100 };
  }
}
