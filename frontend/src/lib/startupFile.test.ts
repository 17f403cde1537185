import { beforeEach, describe, expect, it, vi } from "vitest";
import { OPEN_FILE_FROM_ARGS } from "./events";

// Each case loads the module afresh: it listens once per page.
async function freshModule() {
  vi.resetModules();
  return import("./startupFile");
}

const send = (path: string) => window.__MERVANE__?.dispatch?.(OPEN_FILE_FROM_ARGS, path);

describe("the start-up file", () => {
  beforeEach(() => {
    // The bridge keeps the last events of the page; start each case without an earlier one.
    window.__MERVANE__?.recentEvents?.splice(0);
  });

  it.each([
    ["before the entry listens", "before"],
    ["after the entry listens, before the main page takes it", "between"],
    ["after the main page takes it", "after"],
  ])("reaches the main page once when the event comes %s", async (_case, when) => {
    const { listenForStartupFile, receiveStartupFile } = await freshModule();
    const received = vi.fn();
    if (when === "before") send("/d/plan.pdf");
    listenForStartupFile();
    if (when === "between") send("/d/plan.pdf");
    const stop = receiveStartupFile(received);
    if (when === "after") send("/d/plan.pdf");
    expect(received.mock.calls).toEqual([["/d/plan.pdf"]]);
    stop();
  });

  it("keeps the path for a main page that mounts again", async () => {
    const { listenForStartupFile, receiveStartupFile } = await freshModule();
    listenForStartupFile();
    receiveStartupFile(vi.fn())();
    send("/d/plan.pdf");
    const second = vi.fn();
    receiveStartupFile(second);
    expect(second).toHaveBeenCalledWith("/d/plan.pdf");
  });
});
