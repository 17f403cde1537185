// The real window (GTK + WebKitGTK, under Xvfb) shows the page.
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, it } from "node:test";
import { artifactDir, startWindow, until } from "./driver.mjs";

let window;

before(async () => {
  assert.ok(process.env.MERVANE_APP, "MERVANE_APP names the mervane executable");
  window = await startWindow(process.env.MERVANE_APP);
});

after(async () => {
  await window?.close();
});

it("opens the application's window with the page's title bar", async () => {
  // Other windows may start at the same time: the first paint gets time.
  const header = await until(() => window.find("header"), 60_000, "the title bar");
  const text = await window.text(header);
  assert.match(text, /Mervane/);
  assert.match(text, /Beta/i);
  assert.equal(await window.webdriver("GET", `${window.session}/title`), "Mervane");

  mkdirSync(artifactDir, { recursive: true });
  writeFileSync(join(artifactDir, "window-first-start.png"), await window.screenshot());
});
