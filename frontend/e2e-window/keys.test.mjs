// The page's keys in the real window: GTK and WebKitGTK hand Delete, Home, End, Space, Ctrl+Z,
// Ctrl+Shift+Z, Ctrl+S and Ctrl+Shift+S to the page (no toolkit accelerator takes them first), and
// the page acts on them: the pages change, the preview opens, the file is overwritten.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, it } from "node:test";
import { SHEETS, writeDrawingSet } from "../e2e/drawingSet.mjs";
import { KEY, startWindow, until, waitFor } from "./driver.mjs";

const app = process.env.MERVANE_APP;

let view;
let pdf;

const script = (body, ...args) => view.run(body, args);
const chord = (...keys) => view.chord(...keys);
const cardOrder = () => view.cardOrder();

// The first find waits for the window's first load, which a busy machine can take a minute over.
async function click(css, timeoutMs = 60_000) {
  await view.click(await until(() => view.find(css), timeoutMs, css));
}

let folder;

before(async () => {
  assert.ok(app, "MERVANE_APP names the mervane executable");
  folder = mkdtempSync(join(tmpdir(), "mervane-keys-"));
  pdf = writeDrawingSet(join(folder, "keys.pdf"), { pages: 4, size: SHEETS.A4, lines: 4 });
  view = await startWindow(app);
});

after(async () => {
  await view?.close();
  rmSync(folder, { recursive: true, force: true });
});

it("keys reach the page in the real window and act on the pages", async () => {
  // The terms come first.
  await view.acceptTerms();
  // Opened as the start-up event opens a file (the start-up itself is the open test's subject).
  await view.openFile(pdf, 4);

  await script(
    "window.__keys = []; window.addEventListener('keydown', (e) => window.__keys.push([e.key, e.ctrlKey, e.shiftKey]), true);",
  );

  await click('[data-testid=page-area] img[alt="ページ 2"]');
  await chord(KEY.Delete);
  assert.deepEqual(await waitFor(cardOrder, (o) => o.length === 3, "Delete"), [1, 3, 4]);
  await chord(KEY.Control, "z");
  assert.deepEqual(await waitFor(cardOrder, (o) => o.length === 4, "Ctrl+Z"), [1, 2, 3, 4]);
  await chord(KEY.Control, KEY.Shift, "z");
  assert.deepEqual(await waitFor(cardOrder, (o) => o.length === 3, "Ctrl+Shift+Z"), [1, 3, 4]);

  // After the delete page 3 took the selection.
  await chord(KEY.End);
  assert.deepEqual(await waitFor(cardOrder, (o) => o[2] === 3, "End"), [1, 4, 3]);
  await chord(KEY.Home);
  assert.deepEqual(await waitFor(cardOrder, (o) => o[0] === 3, "Home"), [3, 1, 4]);

  await chord(KEY.Space);
  await waitFor(() => script("return !!document.querySelector('[data-testid=quick-look]');"), Boolean, "the preview");
  await chord(KEY.Space);
  await waitFor(() => script("return !document.querySelector('[data-testid=quick-look]');"), Boolean, "no preview");

  await chord(KEY.Control, "s");
  await view.toastShown("上書き保存しました");
  const numbers = [1, 2, 3].map(
    (n) =>
      execFileSync("pdftotext", ["-f", `${n}`, "-l", `${n}`, pdf, "-"], { encoding: "utf8" }).match(/DWG (A-\d+)/)?.[1],
  );
  assert.deepEqual(numbers, ["A-103", "A-101", "A-104"]);

  // Save as opens the native file dialog; that the page got the chord is what counts here.
  await chord(KEY.Control, KEY.Shift, "s");
  const keys = await script("return window.__keys;");
  const seen = (key, ctrl, shift) => keys.some(([k, c, s]) => k.toLowerCase() === key && c === ctrl && s === shift);
  for (const [key, ctrl, shift] of [
    ["delete", false, false],
    ["z", true, false],
    ["z", true, true],
    ["end", false, false],
    ["home", false, false],
    [" ", false, false],
    ["s", true, false],
    ["s", true, true],
  ]) {
    assert.ok(seen(key, ctrl, shift), `the page saw ${key} ctrl=${ctrl} shift=${shift}: ${JSON.stringify(keys)}`);
  }
});
