// A file dragged onto the real window from another program, as from a file manager: drag_file.py
// offers it and moves the pointer through XTest, on a display of this test's own (the pointer
// would cross other tests' windows). Only a drop on the window opens it; a drag that passes over
// the window and is then cancelled opens nothing.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, it } from "node:test";
import { promisify } from "node:util";
import { SHEETS, writeDrawingSet } from "../e2e/drawingSet.mjs";
import { startDisplay, startWindow, waitFor } from "./driver.mjs";

const app = process.env.MERVANE_APP;
let screen;
let view;
let folder;

/**
 * Drags `path` from drag_file.py's window to the viewport point `at` of the window and ends the
 * drag with `ending` (drop, back, escape); answers how the drag source saw it end.
 */
async function dragFile(path, [x, y], ending) {
  const rect = await view.webdriver("GET", `${view.session}/window/rect`);
  const { stdout } = await promisify(execFile)(
    "/usr/bin/python3",
    [join(import.meta.dirname, "drag_file.py"), path, `${rect.x + x}`, `${rect.y + y}`, ending],
    {
      timeout: 60_000,
      env: { ...process.env, DISPLAY: screen.display, NO_AT_BRIDGE: "1", GSETTINGS_BACKEND: "memory" },
    },
  );
  return stdout.trim();
}

/** The paths of the files the window has announced as dropped, oldest first. */
const droppedPaths = () =>
  view.run(
    "return window.__MERVANE__.recentEvents.filter((e) => e.event === 'file-drop').map((e) => e.payload.paths);",
  );

before(async () => {
  assert.ok(app, "MERVANE_APP names the mervane executable");
  folder = mkdtempSync(join(tmpdir(), "mervane-filedrop-"));
  screen = await startDisplay();
  view = await startWindow(app, [], { display: screen.display });
});

after(async () => {
  await view?.close();
  screen?.stop();
  rmSync(folder, { recursive: true, force: true });
});

it("a file dragged over the empty window opens only when it is dropped there", async () => {
  await view.acceptTerms();
  // The start screen's drop zone.
  const zone = await view.run(
    "const zone = [...document.querySelectorAll('button')].find((b) => b.textContent.includes('ドラッグ＆ドロップ'));" +
      "const r = zone.getBoundingClientRect(); return [Math.round(r.x + r.width / 2), Math.round(r.y + r.height / 2)];",
  );

  const cancelled = [
    { ending: "back", how: "moved back out and let go over its source" },
    { ending: "escape", how: "cancelled with Escape over the window" },
  ];
  for (const { ending, how } of cancelled) {
    const path = writeDrawingSet(join(folder, `${ending}.pdf`), { pages: 2, size: SHEETS.A4, lines: 4 });
    assert.equal(await dragFile(path, zone, ending), "cancelled", how);
  }
  const dropped = writeDrawingSet(join(folder, "dropped.pdf"), { pages: 3, size: SHEETS.A4, lines: 4 });
  assert.equal(await dragFile(dropped, zone, "drop"), "dropped");

  // The first load gets time: other windows may start at the same time.
  await waitFor(view.cardOrder, (order) => order.length === 3, "the dropped set's pages", 60_000);
  assert.match(await view.statusText(), /dropped\.pdf/);
  // The cancelled drags never reached the page: the drop was the first file it was given.
  assert.deepEqual(await droppedPaths(), [[dropped]]);
});
