// A PDF named on the command line opens in the real window: the start-up event reaches the page
// although its main screen is loaded lazily, and the drawing set's pages show.
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, it } from "node:test";
import { SHEETS, writeDrawingSet } from "../e2e/drawingSet.mjs";
import { artifactDir, startWindow, until } from "./driver.mjs";

let window;
let dir;

before(async () => {
  assert.ok(process.env.MERVANE_APP, "MERVANE_APP names the mervane executable");
  dir = mkdtempSync(join(tmpdir(), "mervane-window-open-"));
  const path = writeDrawingSet(join(dir, "mervane plan.pdf"), { pages: 4, size: SHEETS.A1, rotated: [3] });
  window = await startWindow(process.env.MERVANE_APP, [path]);
});

after(async () => {
  await window?.close();
  if (dir) rmSync(dir, { recursive: true, force: true });
});

it("the drawing set named at start-up opens with its pages", async () => {
  // The terms come first on a new installation; the set loads behind them.
  await window.acceptTerms();

  const status = await until(
    async () => {
      const text = await window.run(
        "return document.querySelector('[role=status][aria-live=polite]')?.innerText ?? ''",
      );
      return /mervane plan\.pdf/.test(text) ? text : undefined;
    },
    60_000,
    "the status bar to name the opened set",
  ).catch(async (error) => {
    const seen = await window.run(
      "return { events: window.__MERVANE__?.recentEvents, body: document.body.innerText.slice(0, 2000) }",
    );
    mkdirSync(artifactDir, { recursive: true });
    writeFileSync(join(artifactDir, "window-start-up-pdf-failed.png"), await window.screenshot());
    throw new Error(`${error.message}; the page saw ${JSON.stringify(seen)}`);
  });
  assert.match(status, /4ページ/);
  const thumbnails = await until(
    async () => {
      const n = await window.run("return document.querySelectorAll('img[alt^=\"ページ \"]').length");
      return n === 4 ? n : undefined;
    },
    // The status bar names the set once its pages are placed; their images follow.
    60_000,
    "four thumbnails",
  );
  assert.equal(thumbnails, 4);

  mkdirSync(artifactDir, { recursive: true });
  writeFileSync(join(artifactDir, "window-start-up-pdf.png"), await window.screenshot());
});
