import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { fakeNative } from "../test/fakeNative";
import type { DownloadEvent } from "../types/update";
import {
  NO_PROGRESS,
  applyDownloadEvent,
  checkWithRetry,
  compareVersions,
  fallbackVersionCheck,
  runUpdateCheck,
} from "./updateCheck";
import { classifyUpdateError, updateErrorMessage } from "./updateErrors";

const HANDLE = { rid: 1, currentVersion: "0.4.0", version: "0.5.0", date: null, body: null };
const SITE = {
  versionFile: "https://www.example.test/version.json",
  downloadPage: "https://www.example.test/download",
};
const json = (value: unknown, status = 200) => new Response(JSON.stringify(value), { status });

beforeEach(() => {
  vi.spyOn(console, "log").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
  vi.unstubAllEnvs();
});

describe("compareVersions", () => {
  it.each([
    ["0.10.0", "0.9.9", 1],
    ["0.9.9", "0.10.0", -1],
    ["v1.2", "1.2.0", 0],
    ["1.2.0", "v1.2", 0],
    ["1.2.", "1.2.0", 0],
    ["1.3", "1.2.9", 1],
    ["0.5.0", "0.4.0", 1],
    ["V0.5.0", "0.4.0", NaN], // only a lower-case "v" is dropped
    ["0.5.x", "0.4.0", 1], // the first part that differs decides
    ["0.4.x", "0.4.0", NaN],
    ["0.4.0-beta", "0.4.0", NaN],
  ])("%s against %s", (a, b, sign) => {
    const result = compareVersions(a, b);
    if (Number.isNaN(sign)) expect(result > 0).toBe(false);
    else expect(Math.sign(result)).toBe(sign);
  });
});

describe("classifyUpdateError", () => {
  it.each([
    ["SSL connect error: certificate refused", "TlsHandshakeFailed"],
    ["TLS handshake timed out", "TlsHandshakeFailed"],
    ["operation timed out after 30000 ms (connection refused)", "ConnectionTimeout"],
    ["Timeout while resolving host", "ConnectionTimeout"],
    ["could not resolve host: updates.example.test", "DnsResolutionFailed"],
    ["getaddrinfo failed; connection refused", "DnsResolutionFailed"],
    ["proxy CONNECT refused", "ProxyConnectionRefused"],
    ["Proxy failed", "NetworkError"],
    ["Connection refused", "ConnectionRefused"],
    ["connection reset by peer", "ConnectionRefused"],
    ["HTTP status client error (404 Not Found)", "NetworkError"],
    ["", "NetworkError"],
  ])("%j is %s", (message, code) => {
    expect(classifyUpdateError(message)).toBe(code);
  });
});

describe("updateErrorMessage", () => {
  it("names the update endpoint's host when the network blocks it", () => {
    expect(updateErrorMessage("HttpError", "https://updates.example.test:8443/latest.json")).toBe(
      "アップデートサーバー（updates.example.test）へのアクセスがブロックされています。社内ネットワークの場合、IT管理者に当該ドメインの許可を依頼してください。更新履歴ページで最新バージョンを定期的にご確認ください。",
    );
  });
  it.each([null, undefined, "SomethingElse"])("has a general sentence for %j", (code) => {
    expect(updateErrorMessage(code)).toBe("アップデートの確認に失敗しました。");
  });
});

describe("applyDownloadEvent", () => {
  const run = (events: DownloadEvent[]) => events.map((e) => e).reduce(applyDownloadEvent, NO_PROGRESS);
  const started = (contentLength: number | null): DownloadEvent => ({ event: "Started", data: { contentLength } });
  const chunk = (chunkLength: number): DownloadEvent => ({ event: "Progress", data: { chunkLength } });

  it.each([
    ["a third of the announced length", [started(300), chunk(100)], 33],
    ["rounded to whole percent", [started(200), chunk(1), chunk(0)], 1],
    ["two thirds, rounded up", [started(3), chunk(1), chunk(1)], 67],
    ["no announced length: waits", [started(null), chunk(100), chunk(100)], 0],
    ["no announced length, then finished", [started(null), chunk(100), { event: "Finished" }], 100],
    ["more than announced: never past 100", [started(10), chunk(30)], 100],
  ] as [string, DownloadEvent[], number][])("%s", (_name, events, progress) => {
    expect(run(events).progress).toBe(progress);
  });
});

describe("checkWithRetry", () => {
  it("without a proxy, one failure is classified by its words: no retry, no diagnosis", async () => {
    const native = fakeNative({ "plugin:updater|check": () => new Error("Connection refused") });
    expect(await checkWithRetry(null)).toEqual({ result: null, errorCode: "ConnectionRefused" });
    expect(native.names()).toEqual(["plugin:updater|check"]);
    expect(native.calls[0]!.args).toEqual({ timeout: 30000, headers: { "User-Agent": "Mervane-Updater/1.0" } });
  });

  it("a failure through the proxy followed by a successful direct retry gives the update", async () => {
    const native = fakeNative({
      "plugin:updater|check": (args) => ("proxy" in args ? new Error("proxy refused") : HANDLE),
    });
    expect(await checkWithRetry("http://proxy.test:3128")).toEqual({ result: HANDLE, errorCode: null });
    expect(native.calls.map((c) => c.args.proxy)).toEqual(["http://proxy.test:3128", undefined]);
  });

  it.each([
    ["the diagnosis names the cause", { error_code: "HttpError" }, "HttpError"],
    ["a diagnosis without a cause leaves it to the retry's words", { error_code: null }, "ConnectionTimeout"],
    ["a failed diagnosis leaves it to the retry's words", new Error("broken"), "ConnectionTimeout"],
  ])("both attempts failing: %s", async (_name, diagnosis, code) => {
    let attempt = 0;
    const native = fakeNative({
      "plugin:updater|check": () => new Error(++attempt === 1 ? "proxy refused" : "operation timed out"),
      diagnose_update_connection: () =>
        diagnosis instanceof Error ? diagnosis : { proxy_used: true, tls_ok: false, http_status: null, ...diagnosis },
    });
    expect(await checkWithRetry("http://proxy.test:3128")).toEqual({ result: null, errorCode: code });
    expect(native.names()).toEqual(["plugin:updater|check", "plugin:updater|check", "diagnose_update_connection"]);
  });
});

describe("fallbackVersionCheck", () => {
  it.each([
    [
      "a newer version with its own address",
      { version: "0.5.0", download_url: "https://cdn.test/m.tar.gz" },
      { version: "0.5.0", downloadUrl: "https://cdn.test/m.tar.gz" },
    ],
    [
      "a newer version with a leading v (shown once), no address",
      { version: "v0.10.0" },
      { version: "0.10.0", downloadUrl: SITE.downloadPage },
    ],
    ["an empty address", { version: "0.5.0", download_url: "" }, { version: "0.5.0", downloadUrl: SITE.downloadPage }],
    [
      "an address that is no web address",
      { version: "0.5.0", download_url: "file:///etc/passwd" },
      { version: "0.5.0", downloadUrl: SITE.downloadPage },
    ],
    ["the running version", { version: "0.4.0" }, null],
    ["an older version", { version: "0.3.9" }, null],
    ["a part that is not a number", { version: "0.4.x" }, null],
    ["no version", { download_url: "https://cdn.test/m.tar.gz" }, null],
    ["not an object", "0.5.0", null],
  ])("%s", async (_name, file, expected) => {
    fakeNative({ "plugin:app|version": () => "0.4.0" }, () => json(file));
    expect(await fallbackVersionCheck(SITE)).toEqual(expected);
  });

  it.each([
    ["an error status", () => json({ version: "9.0.0" }, 404), () => "0.4.0"],
    ["a body that is no JSON", () => new Response("<html>"), () => "0.4.0"],
    ["an unreadable application version", () => json({ version: "9.0.0" }), () => new Error("no version")],
    ["a network failure", () => Promise.reject(new TypeError("Failed to fetch")), () => "0.4.0"],
  ] as [string, () => Response | Promise<Response>, () => unknown][])(
    "reports nothing after %s",
    async (_name, web, version) => {
      fakeNative({ "plugin:app|version": version }, web);
      expect(await fallbackVersionCheck(SITE)).toBeNull();
    },
  );

  // The request's signal is the only way out: each stall ends when it is aborted, as fetch does.
  const aborted = (signal: AbortSignal, fail: (error: unknown) => void) =>
    signal.addEventListener("abort", () => fail(new DOMException("aborted", "AbortError")));
  it.each([
    ["no response head", (signal: AbortSignal) => new Promise<Response>((_resolve, reject) => aborted(signal, reject))],
    [
      "a body that stops halfway",
      (signal: AbortSignal) =>
        new Response(
          new ReadableStream({
            start(stream) {
              stream.enqueue(new TextEncoder().encode('{"version": "0.'));
              aborted(signal, (error) => stream.error(error));
            },
          }),
        ),
    ],
  ] as [string, (signal: AbortSignal) => Response | Promise<Response>][])(
    "gives up on a version file with %s after 15 s",
    async (_name, stall) => {
      vi.useFakeTimers();
      try {
        fakeNative({ "plugin:app|version": () => "0.4.0" }, (_url, init) => stall(init!.signal!));
        const result = fallbackVersionCheck(SITE);
        await vi.advanceTimersByTimeAsync(14_999);
        let settled = false;
        void result.then(() => (settled = true));
        await vi.advanceTimersByTimeAsync(0);
        expect(settled).toBe(false);
        await vi.advanceTimersByTimeAsync(1);
        expect(await result).toBeNull();
      } finally {
        vi.useRealTimers();
      }
    },
  );
});

describe("runUpdateCheck", () => {
  const ADDRESSES = { manifest: "https://updates.example.test/latest.json", changelogPage: "", ...SITE };

  it("a failed check whose version file names a newer version offers the manual download with the cause", async () => {
    fakeNative(
      {
        resolve_update_proxy: () => null,
        "plugin:updater|check": () => new Error("could not resolve host"),
        "plugin:app|version": () => "0.4.0",
      },
      () => json({ version: "0.6.0" }),
    );
    expect(await runUpdateCheck(ADDRESSES, () => true)).toEqual({
      kind: "fallback",
      version: "0.6.0",
      downloadUrl: SITE.downloadPage,
      errorCode: "DnsResolutionFailed",
    });
  });

  it("a failed proxy detection means a direct check", async () => {
    const native = fakeNative({
      resolve_update_proxy: () => new Error("no desktop"),
      "plugin:updater|check": () => null,
    });
    expect(await runUpdateCheck(ADDRESSES, () => true)).toEqual({ kind: "current" });
    expect(native.calls[1]!.args).not.toHaveProperty("proxy");
  });

  it("a build without an update endpoint asks only the version file, and its failure is no failed check", async () => {
    const native = fakeNative({}, () => json({}, 500));
    expect(await runUpdateCheck({ ...ADDRESSES, manifest: "" }, () => true)).toEqual({ kind: "current" });
    expect(native.calls).toEqual([]);
    expect(native.requests).toEqual([SITE.versionFile]);
  });

  it("an abandoned check stops before its next step", async () => {
    let current = true;
    const native = fakeNative({
      resolve_update_proxy: () => {
        current = false;
        return null;
      },
    });
    expect(await runUpdateCheck(ADDRESSES, () => current)).toBeNull();
    expect(native.names()).toEqual(["resolve_update_proxy"]);
  });
});
