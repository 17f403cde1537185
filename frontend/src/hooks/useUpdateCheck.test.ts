import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { fakeNative, type CommandHandler } from "../test/fakeNative";
import { useUpdateCheck } from "./useUpdateCheck";

const HANDLE = { rid: 7, currentVersion: "0.4.0", version: "0.5.0", date: null, body: null };

describe("useUpdateCheck", () => {
  let emit: (event: string, payload: unknown) => void;

  beforeEach(() => {
    vi.useFakeTimers();
    vi.stubEnv("VITE_MERVANE_UPDATE_HOST", "updates.example.test");
    vi.stubEnv("VITE_MERVANE_SITE_URL", "https://www.example.test");
    emit = (event, payload) => window.__MERVANE__?.dispatch?.(event, payload);
    for (const level of ["log", "warn", "error"] as const) vi.spyOn(console, level).mockImplementation(() => {});
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
    vi.unstubAllGlobals();
    vi.unstubAllEnvs();
  });

  const native = (extra: Record<string, CommandHandler> = {}, web?: (url: string) => Response) =>
    fakeNative(
      {
        resolve_update_proxy: () => null,
        "plugin:updater|check": () => HANDLE,
        "plugin:app|version": () => "0.4.0",
        ...extra,
      },
      web,
    );

  it("checks once the delay has passed and offers the update", async () => {
    const calls = native();
    const { result } = renderHook(() => useUpdateCheck(true));
    await act(() => vi.advanceTimersByTimeAsync(2999));
    expect(calls.calls).toEqual([]);
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(calls.names()).toEqual(["resolve_update_proxy", "plugin:updater|check"]);
    expect(calls.calls[0]!.args).toEqual({ url: "https://updates.example.test/latest.json" });
    expect(result.current).toMatchObject({
      available: true,
      version: "0.5.0",
      checkFailed: false,
      fallbackOnly: false,
    });
  });

  it("switched off within the delay makes no request; switched on again schedules a new check", async () => {
    const calls = native();
    const { result, rerender } = renderHook(({ enabled }) => useUpdateCheck(enabled), {
      initialProps: { enabled: true },
    });
    await act(() => vi.advanceTimersByTimeAsync(2000));
    rerender({ enabled: false });
    await act(() => vi.advanceTimersByTimeAsync(10_000));
    expect(calls.calls).toEqual([]);

    rerender({ enabled: true });
    await act(() => vi.advanceTimersByTimeAsync(2999));
    expect(calls.calls).toEqual([]);
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(result.current.available).toBe(true);
  });

  it("a check under way when the setting turns off changes nothing", async () => {
    let answer: (value: unknown) => void = () => {};
    const calls = native({ "plugin:updater|check": () => new Promise((resolve) => (answer = resolve)) });
    const { result, rerender } = renderHook(({ enabled }) => useUpdateCheck(enabled), {
      initialProps: { enabled: true },
    });
    await act(() => vi.advanceTimersByTimeAsync(3000));
    expect(calls.names()).toContain("plugin:updater|check");
    rerender({ enabled: false });
    await act(async () => answer(HANDLE));
    expect(result.current.available).toBe(false);
  });

  it("a build without an update endpoint and without a web site never checks", async () => {
    vi.stubEnv("VITE_MERVANE_UPDATE_HOST", "");
    vi.stubEnv("VITE_MERVANE_SITE_URL", "");
    const calls = native();
    const { result } = renderHook(() => useUpdateCheck(true));
    await act(() => vi.advanceTimersByTimeAsync(60_000));
    expect(calls.calls).toEqual([]);
    expect(calls.requests).toEqual([]);
    expect(result.current).toMatchObject({ available: false, checkFailed: false });
    expect(result.current.openChangelogPage).toBeUndefined();
  });

  it("a failed check without a newer version file is reported with its cause", async () => {
    native({ "plugin:updater|check": () => new Error("Connection refused") }, () => new Response("", { status: 404 }));
    const { result } = renderHook(() => useUpdateCheck(true));
    await act(() => vi.advanceTimersByTimeAsync(3000));
    expect(result.current).toMatchObject({ available: false, checkFailed: true, checkErrorCode: "ConnectionRefused" });
  });

  it("a failed check with a newer version file offers the file's download address only", async () => {
    native(
      { "plugin:updater|check": () => new Error("timed out") },
      () => new Response(JSON.stringify({ version: "0.6.0", download_url: "https://cdn.example.test/0.6.0" })),
    );
    const { result } = renderHook(() => useUpdateCheck(true));
    await act(() => vi.advanceTimersByTimeAsync(3000));
    expect(result.current).toMatchObject({
      available: true,
      version: "0.6.0",
      fallbackOnly: true,
      fallbackDownloadUrl: "https://cdn.example.test/0.6.0",
      checkFailed: false,
      checkErrorCode: "ConnectionTimeout",
    });
    result.current.openReleasePage!();
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(fetch).toHaveBeenLastCalledWith(
      "/ipc/plugin%3Ashell%7Copen",
      expect.objectContaining({ body: JSON.stringify({ path: "https://cdn.example.test/0.6.0" }) }),
    );
  });

  it("downloads with progress, then offers the restart", async () => {
    let finish: (value: unknown) => void = () => {};
    const calls = native({
      "plugin:updater|download_and_install": () => new Promise((resolve) => (finish = resolve)),
      "plugin:process|restart": () => null,
    });
    const { result } = renderHook(() => useUpdateCheck(true));
    await act(() => vi.advanceTimersByTimeAsync(3000));

    let download: Promise<void> = Promise.resolve();
    act(() => {
      download = result.current.downloadAndInstall();
    });
    expect(result.current).toMatchObject({ downloading: true, progress: 0 });
    await act(() => vi.advanceTimersByTimeAsync(0));
    const args = calls.calls.at(-1)!.args;
    expect(args).toMatchObject({ rid: 7, timeout: 300000 });
    act(() => {
      emit(String(args.event), { event: "Started", data: { contentLength: 400 } });
      emit(String(args.event), { event: "Progress", data: { chunkLength: 100 } });
    });
    expect(result.current.progress).toBe(25);
    act(() => emit(String(args.event), { event: "Finished" }));
    // The download has ended, but nothing is installed yet: no restart on offer.
    expect(result.current).toMatchObject({ downloading: true, downloaded: false, progress: 100 });
    await act(async () => {
      finish(null);
      await download;
    });
    expect(result.current).toMatchObject({ downloading: false, downloaded: true, progress: 100 });

    result.current.relaunch();
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(calls.names().at(-1)).toBe("plugin:process|restart");
  });

  it.each([
    [
      "a package refused after its download",
      () =>
        native({
          "plugin:updater|download_and_install": () => new Error("the update package signature does not match"),
        }),
    ],
    [
      "a bridge that cannot listen to the progress",
      () => {
        native();
        vi.stubGlobal("__MERVANE__", {
          ...window.__MERVANE__,
          listen: () => {
            throw new Error("the shell's bridge cannot listen to events");
          },
        });
      },
    ],
  ])("%s offers the manual download, not the restart", async (_name, setUp) => {
    setUp();
    const { result } = renderHook(() => useUpdateCheck(true));
    await act(() => vi.advanceTimersByTimeAsync(3000));
    await act(() => result.current.downloadAndInstall());
    expect(result.current).toMatchObject({ downloading: false, downloaded: false, downloadErrorCode: "NetworkError" });
  });

  it.each([
    ["no test settings", undefined, 3000],
    ["a longer delay from the test host", { updateCheckDelayMs: 10_000 }, 10_000],
    ["a shorter delay, which is ignored", { updateCheckDelayMs: 500 }, 3000],
    ["a delay that is no number", { updateCheckDelayMs: "10000" }, 3000],
  ])("waits after the start for %s", async (_name, settings, delay) => {
    vi.stubGlobal("__MERVANE_TEST_SETTINGS__", settings);
    const calls = native();
    renderHook(() => useUpdateCheck(true));
    await act(() => vi.advanceTimersByTimeAsync(delay - 1));
    expect(calls.calls).toEqual([]);
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(calls.names()).toContain("plugin:updater|check");
  });
});
