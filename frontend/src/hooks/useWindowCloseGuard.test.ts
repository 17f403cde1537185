import { renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { CLOSE_REQUESTED } from "../lib/events";
import { useWindowCloseGuard } from "./useWindowCloseGuard";

describe("useWindowCloseGuard", () => {
  let emit: (event: string) => void;
  const invokeMock = vi.fn(async () => null);

  beforeEach(() => {
    const handlers = new Map<string, (payload: unknown) => void>();
    window.__MERVANE__ = { listen: (event, handler) => void handlers.set(event, handler), invoke: invokeMock };
    emit = (event) => handlers.get(event)?.(null);
    invokeMock.mockClear();
  });
  afterEach(() => {
    delete window.__MERVANE__;
  });

  it("holds the close back and asks while there are unsaved changes, reading the current state", () => {
    const askToQuit = vi.fn();
    const { rerender } = renderHook(({ dirty }) => useWindowCloseGuard(dirty, askToQuit), {
      initialProps: { dirty: false },
    });
    rerender({ dirty: true });
    emit(CLOSE_REQUESTED);
    expect(askToQuit).toHaveBeenCalledTimes(1);
    expect(invokeMock).not.toHaveBeenCalled();

    rerender({ dirty: false });
    emit(CLOSE_REQUESTED);
    expect(askToQuit).toHaveBeenCalledTimes(1);
    expect(invokeMock).toHaveBeenCalledWith("plugin:window|destroy", { label: "main" });
  });
});
