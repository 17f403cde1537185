import { afterEach, describe, expect, it, vi } from "vitest";
import { invoke, invokeBytes, listen } from "./ipc";

// The bridge is the shell's own script, which the test setup puts into the window.
describe("invoke", () => {
  afterEach(() => vi.unstubAllGlobals());

  it("posts the arguments as JSON and resolves with the JSON result", async () => {
    const fetchMock = vi.fn(async () => new Response('{"sort_rules":[]}', { status: 200 }));
    vi.stubGlobal("fetch", fetchMock);
    await expect(invoke("get_sort_config")).resolves.toEqual({ sort_rules: [] });
    await invoke("read_pdf_base64", { path: "/d/a.pdf" });
    expect(fetchMock).toHaveBeenLastCalledWith("/ipc/read_pdf_base64", {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: '{"path":"/d/a.pdf"}',
    });
  });

  it("percent-encodes plugin command names and sends bytes as they are", async () => {
    const fetchMock = vi.fn(async () => new Response("null", { status: 200 }));
    vi.stubGlobal("fetch", fetchMock);
    await invoke("plugin:window|minimize", { label: "main" });
    expect(fetchMock).toHaveBeenLastCalledWith("/ipc/plugin%3Awindow%7Cminimize", expect.anything());
    const bytes = new Uint8Array([0x25, 0x50, 0x44, 0x46]);
    await invoke("save_bytes", bytes);
    expect(fetchMock).toHaveBeenLastCalledWith("/ipc/save_bytes", {
      method: "POST",
      headers: { "Content-Type": "application/octet-stream" },
      body: bytes,
    });
  });

  it.each([
    ["a JSON error text", JSON.stringify("ページソースが空です"), "ページソースが空です"],
    ["a body that is not JSON", "Command x not found", "Command x not found"],
    ["a JSON value that is not text", '{"code":1}', '{"code":1}'],
  ])("rejects with the native side's text for %s", async (_case, body, expected) => {
    vi.stubGlobal(
      "fetch",
      vi.fn(async () => new Response(body, { status: 400 })),
    );
    await expect(invoke("x")).rejects.toBe(expected);
  });

  it("resolves null for an empty answer", async () => {
    vi.stubGlobal(
      "fetch",
      vi.fn(async () => new Response("", { status: 200 })),
    );
    await expect(invoke("clear_pdf_cache")).resolves.toBeNull();
  });
});

describe("invokeBytes", () => {
  afterEach(() => vi.unstubAllGlobals());

  it("asks for the answer raw and resolves with its bytes as they are; a refusal is text", async () => {
    // Bytes that are neither text nor JSON: they must not pass through either.
    const pdf = new Uint8Array([0x25, 0x50, 0x44, 0x46, 0xff, 0x00, 0x22]);
    const fetchMock = vi.fn(async () => new Response(pdf, { status: 200 }));
    vi.stubGlobal("fetch", fetchMock);
    expect(new Uint8Array(await invokeBytes("read_pdf_bytes", { path: "/d/a.pdf" }))).toEqual(pdf);
    expect(fetchMock).toHaveBeenLastCalledWith("/ipc/read_pdf_bytes", {
      method: "POST",
      headers: { "Content-Type": "application/json", Accept: "application/octet-stream" },
      body: '{"path":"/d/a.pdf"}',
    });
    fetchMock.mockResolvedValue(new Response(JSON.stringify("ファイル読み込みに失敗: x"), { status: 400 }));
    await expect(invokeBytes("read_pdf_bytes", { path: "/d/b.pdf" })).rejects.toBe("ファイル読み込みに失敗: x");
  });
});

describe("listen", () => {
  it("goes through the window's event bridge until removed", () => {
    const handler = vi.fn();
    const stop = listen("open-file-from-args", handler);
    window.__MERVANE__?.dispatch?.("open-file-from-args", "/d/a.pdf");
    expect(handler).toHaveBeenCalledWith("/d/a.pdf");
    stop();
    window.__MERVANE__?.dispatch?.("open-file-from-args", "/d/b.pdf");
    expect(handler).toHaveBeenCalledTimes(1);
  });
});

describe("the bridge's dispatch", () => {
  afterEach(() => {
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
  });

  it("answers whether a listener took the event and leaves an unheard close request to the shell", () => {
    const fetchMock = vi.fn(async () => new Response("null", { status: 200 }));
    vi.stubGlobal("fetch", fetchMock);
    vi.spyOn(console, "error").mockImplementation(() => {});
    const dispatch = (event: string) => window.__MERVANE__?.dispatch?.(event, null);
    expect(dispatch("close-requested")).toBe(false);
    const stop = listen("close-requested", () => {
      throw new Error("a failing listener still took the event");
    });
    expect(dispatch("close-requested")).toBe(true);
    expect(dispatch("file-drop")).toBe(false);
    stop();
    expect(dispatch("close-requested")).toBe(false);
    // The shell closes the window when nobody listens; the page asks for nothing itself.
    expect(fetchMock).not.toHaveBeenCalled();
  });
});
