// Dragging a page in the real window: WebKitGTK's pointer events, through WebKitWebDriver's pointer
// actions, start the drag after its threshold and drop the card onto the third card's place.
import assert from "node:assert/strict";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, it } from "node:test";
import { SHEETS, writeDrawingSet } from "../e2e/drawingSet.mjs";
import { startWindow, waitFor } from "./driver.mjs";

const app = process.env.MERVANE_APP;
let view;
let folder;
let pdf;

const card = (n) => `[data-testid=page-area] img[alt="ページ ${n}"]`;

before(async () => {
  assert.ok(app, "MERVANE_APP names the mervane executable");
  folder = mkdtempSync(join(tmpdir(), "mervane-drag-"));
  pdf = writeDrawingSet(join(folder, "drag.pdf"), { pages: 4, size: SHEETS.A4, lines: 4 });
  view = await startWindow(app);
});

after(async () => {
  await view?.close();
  rmSync(folder, { recursive: true, force: true });
});

it("a card dragged with the pointer onto the third card takes its place", async () => {
  await view.acceptTerms();
  await view.openFile(pdf, 4);

  await view.drag(await view.centreOf(card(1)), await view.centreOf(card(3)));
  assert.deepEqual(await waitFor(view.cardOrder, (order) => order[2] === 1, "the drop"), [2, 3, 1, 4]);
});
