import { afterEach, describe, expect, it, vi } from "vitest";
import { invoke, listen } from "./ipc";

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

  it.each([
    ["a JSON error text", JSON.stringify("ページソースが空です"), "ページソースが空です"],
    ["a body that is not JSON", "Command x not found", "Command x not found"],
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

describe("listen", () => {
  afterEach(() => {
    delete window.__MERVANE__;
  });

  it("goes through the window's event bridge", async () => {
    const unlisten = vi.fn();
    let deliver: (payload: unknown) => void = () => {};
    window.__MERVANE__ = {
      listen: (_event, handler) => {
        deliver = handler;
        return Promise.resolve(unlisten);
      },
    };
    const handler = vi.fn();
    const stop = listen("open-file-from-args", handler);
    deliver("/d/a.pdf");
    expect(handler).toHaveBeenCalledWith("/d/a.pdf");
    stop();
    await Promise.resolve();
    expect(unlisten).toHaveBeenCalled();
  });
});
