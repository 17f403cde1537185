// Every test starts with an empty document (rendered trees are unmounted after each test), with the
// work area's state of a page that has just started, and with the shell's own bridge
// (src/shell/ui_bridge.js) in window.__MERVANE__, as the page has it in the window: commands go
// through its fetch, which tests stub. A test may put a stand-in in its place.
import { cleanup } from "@testing-library/react";
import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { afterEach, beforeEach } from "vitest";
import { resetWorkArea } from "../lib/workAreaStore";

const bridgeSource = readFileSync(resolve(__dirname, "../../../src/shell/ui_bridge.js"), "utf8");

// A fresh bridge per test; run against a scope of its own, so that the property it defines stays
// replaceable on the test window.
function freshBridge(): Window["__MERVANE__"] {
  const scope: { __MERVANE__?: Window["__MERVANE__"] } = {};
  new Function("window", "location", bridgeSource)(scope, { protocol: "app:" });
  return scope.__MERVANE__;
}

beforeEach(() => {
  window.__MERVANE__ = freshBridge();
  resetWorkArea();
});
afterEach(cleanup);
