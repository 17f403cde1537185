// Dragging a page in the real window: WebKitGTK's pointer events, through WebKitWebDriver's pointer
// actions, start the drag after its threshold and drop the card onto the third card's place.
import assert from "node:assert/strict";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, it } from "node:test";
import { SHEETS, writeDrawingSet } from "../e2e/drawingSet.mjs";
import { startWindow, until } from "./driver.mjs";

const app = process.env.MERVANE_APP;
let view;
let folder;
let pdf;

const script = (body, ...args) => view.run(body, args);
const cardOrder = () =>
  script(
    "return [...document.querySelectorAll('[data-testid=page-area] img[alt^=\"ページ \"]')].map((i) => i.alt.slice(4));",
  );
const centreOf = (alt) =>
  script(
    'const r = document.querySelector(`[data-testid=page-area] img[alt="${arguments[0]}"]`).getBoundingClientRect();' +
      "return [Math.round(r.x + r.width / 2), Math.round(r.y + r.height / 2)];",
    alt,
  );

async function waitFor(read, accept, what, timeoutMs = 15_000) {
  return until(
    async () => {
      const value = await read();
      return accept(value) ? value : undefined;
    },
    timeoutMs,
    what,
  );
}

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
  await view.click(await until(() => view.find("button[role=checkbox]"), 60_000, "the terms"));
  const accept = await until(
    async () =>
      (await script(
        "return [...document.querySelectorAll('button')].find((b) => b.textContent === '同意する') ?? null",
      )) ?? undefined,
    5_000,
    "the accept button",
  );
  await view.click(Object.values(accept)[0]);
  await script("window.__MERVANE__.emit('open-file-from-args', arguments[0]);", pdf);
  await waitFor(cardOrder, (order) => order.length === 4, "the four pages", 60_000);

  const [fromX, fromY] = await centreOf("ページ 1");
  const [toX, toY] = await centreOf("ページ 3");
  const steps = Array.from({ length: 12 }, (_, i) => ({
    type: "pointerMove",
    duration: 25,
    origin: "viewport",
    x: Math.round(fromX + ((toX - fromX) * (i + 1)) / 12),
    y: Math.round(fromY + ((toY - fromY) * (i + 1)) / 12),
  }));
  await view.webdriver("POST", `${view.session}/actions`, {
    actions: [
      {
        type: "pointer",
        id: "mouse",
        parameters: { pointerType: "mouse" },
        actions: [
          { type: "pointerMove", duration: 0, origin: "viewport", x: fromX, y: fromY },
          { type: "pointerDown", button: 0 },
          ...steps,
          { type: "pause", duration: 150 },
          { type: "pointerUp", button: 0 },
        ],
      },
    ],
  });
  await view.webdriver("DELETE", `${view.session}/actions`);
  assert.deepEqual(await waitFor(cardOrder, (order) => order[2] === "1", "the drop"), ["2", "3", "1", "4"]);
});
