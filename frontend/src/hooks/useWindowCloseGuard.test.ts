import { renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { CLOSE_REQUESTED } from "../lib/events";
import { useWindowCloseGuard } from "./useWindowCloseGuard";

describe("useWindowCloseGuard", () => {
  let emit: (event: string) => void;
  const fetchMock = vi.fn(async () => new Response("null", { status: 200 }));

  beforeEach(() => {
    const handlers = new Map<string, (payload: unknown) => void>();
    window.__MERVANE__ = { listen: (event, handler) => void handlers.set(event, handler) };
    emit = (event) => handlers.get(event)?.(null);
    fetchMock.mockClear();
    vi.stubGlobal("fetch", fetchMock);
  });
  afterEach(() => {
    delete window.__MERVANE__;
    vi.unstubAllGlobals();
  });

  it("holds the close back and asks while there are unsaved changes, reading the current state", () => {
    const askToQuit = vi.fn();
    const { rerender } = renderHook(({ dirty }) => useWindowCloseGuard(dirty, askToQuit), {
      initialProps: { dirty: false },
    });
    rerender({ dirty: true });
    emit(CLOSE_REQUESTED);
    expect(askToQuit).toHaveBeenCalledTimes(1);
    expect(fetchMock).not.toHaveBeenCalled();

    rerender({ dirty: false });
    emit(CLOSE_REQUESTED);
    expect(askToQuit).toHaveBeenCalledTimes(1);
    expect(fetchMock).toHaveBeenCalledWith("/ipc/plugin:window|destroy", expect.objectContaining({ method: "POST" }));
  });
});
