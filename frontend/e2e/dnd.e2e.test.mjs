// Dragging pages with real pointer moves in a real browser against the real native side: reorder in
// the grid, copies from the side panel, drops that change nothing, and the side panel's width.
import assert from "node:assert/strict";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import { SHEETS, writeDrawingSet } from "./drawingSet.mjs";
import { acceptTerms, eventually, openSession } from "./harness.mjs";

let dir;
const files = {};

before(() => {
  dir = mkdtempSync(join(tmpdir(), "mervane-dnd-"));
  files.set = writeDrawingSet(join(dir, "set.pdf"), { pages: 5, size: SHEETS.A4, lines: 6 });
  files.extra = writeDrawingSet(join(dir, "extra.pdf"), { pages: 3, size: SHEETS.A4, lines: 2 });
});

after(() => rmSync(dir, { recursive: true, force: true }));

const center = async (locator) => {
  const box = await locator.boundingBox();
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
};

/** Presses at `from`, moves in small steps to `to` and releases, as a hand does. */
async function drag(page, from, to, steps = 15) {
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move(to.x, to.y, { steps });
  // Let the drop target settle on the last position before releasing.
  await page.waitForTimeout(150);
  await page.mouse.up();
  // The grid ignores the pointer for 300 ms after a reorder drop.
  await page.waitForTimeout(400);
}

describe("drag and drop", () => {
  let session;
  let page;
  const cards = () => page.locator("[data-page-id]");
  const order = () => cards().evaluateAll((all) => all.map((card) => card.dataset.pageId));
  const card = (i) => cards().nth(i);
  const image = (locator) => locator.locator("img").first();
  const sideItems = () => page.getByTestId("side-panel").locator("[data-side-page-id]");
  const toast = (text) => page.locator("[data-sonner-toast]", { hasText: text });
  const mainId = (i) => `${files.set}-${i}`;

  before(async () => {
    session = await openSession({ browser: { viewport: { width: 1280, height: 900 } } });
    page = session.page;
    await session.open();
    await acceptTerms(page);
    await session.emit("file-drop", { paths: [files.set], position: { x: 10, y: 10 } });
    await toast("set.pdf を読み込みました（5ページ）").waitFor({ timeout: 60_000 });
    await session.emit("file-drop", { paths: [files.extra], position: { x: 10, y: 10 } });
    await sideItems().nth(2).waitFor({ timeout: 60_000 });
  });
  after(async () => {
    assert.deepEqual(session.consoleErrors, []);
    await session.close();
  });

  it("a 3-pixel move stays a click", async () => {
    const from = await center(image(card(0)));
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    await page.mouse.move(from.x + 3, from.y, { steps: 3 });
    await page.mouse.up();
    await card(0).and(page.locator("[data-selected]")).waitFor();
    assert.deepEqual(await order(), [0, 1, 2, 3, 4].map(mainId));
  });

  it("a card dragged onto the third card takes its place, and undo puts it back", async () => {
    await drag(page, await center(image(card(0))), await center(image(card(2))));
    assert.deepEqual(await order(), [1, 2, 0, 3, 4].map(mainId));
    await page.getByRole("button", { name: "元に戻す" }).click();
    assert.deepEqual(await eventually(order, (ids) => ids[0] === mainId(0)), [0, 1, 2, 3, 4].map(mainId));
  });

  it("two selected side-panel pages are inserted before the card under the pointer, undone in one step", async () => {
    await sideItems().nth(0).click();
    await sideItems()
      .nth(2)
      .click({ modifiers: ["Control"] });
    await page.getByText("(2選択中 · Space でプレビュー)").waitFor();

    const target = await center(image(card(1)));
    const from = await center(image(sideItems().nth(2)));
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    await page.mouse.move(target.x, target.y, { steps: 15 });
    // While hovering: the stacked preview, the marker before the second card and the end zone.
    await page.getByText("ページを挿入中").waitFor();
    const marker = page.getByTestId("insertion-marker");
    assert.equal(await marker.evaluate((element) => element.nextElementSibling?.dataset.pageId), mainId(1));
    assert.equal(await page.getByTestId("main-grid-end").innerText(), "末尾に挿入");
    await page.waitForTimeout(150);
    await page.mouse.up();

    await toast("2 ページを位置 2 に挿入しました").waitFor();
    const ids = await order();
    assert.equal(ids.length, 7);
    assert.match(ids[1], /^inserted-\d+-0-0$/);
    assert.match(ids[2], /^inserted-\d+-1-2$/);
    assert.deepEqual([ids[0], ...ids.slice(3)], [0, 1, 2, 3, 4].map(mainId));
    assert.equal(await page.getByTestId("main-grid-end").count(), 0);
    // Copies come from another file: their badges say so.
    assert.equal(await card(1).getByText("追加").count(), 1);

    await page.getByRole("button", { name: "元に戻す" }).click();
    assert.deepEqual(await eventually(order, (list) => list.length === 5), [0, 1, 2, 3, 4].map(mainId));
    // The side panel keeps its pages.
    assert.equal(await sideItems().count(), 3);
  });

  it("a side-panel page dropped on the end zone goes last; dropped back on the panel, nowhere", async () => {
    await sideItems().nth(1).scrollIntoViewIfNeeded();
    const from = await center(image(sideItems().nth(1)));
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    await page.mouse.move(from.x - 40, from.y + 10, { steps: 5 });
    const end = page.getByTestId("main-grid-end");
    await end.waitFor();
    await page.mouse.move(...Object.values(await center(end)), { steps: 10 });
    await page.waitForTimeout(150);
    await page.mouse.up();
    await toast("ページを位置 6 に挿入しました").waitFor();
    assert.match((await order())[5], /^inserted-\d+-0-1$/);

    // Toasts expire on their own, so compare texts: the drop back must add none.
    const toastTexts = () => page.locator("[data-sonner-toast]").allInnerTexts();
    const toastsBefore = new Set(await toastTexts());
    // (Clicking the third page above scrolled the panel to show it.)
    await sideItems().nth(0).scrollIntoViewIfNeeded();
    const top = await center(image(sideItems().nth(0)));
    const from2 = { x: top.x, y: top.y - 40 };
    await page.mouse.move(from2.x, from2.y);
    await page.mouse.down();
    await page.mouse.move(from2.x + 20, from2.y + 60, { steps: 10 });
    await page.getByTestId("drag-overlay").waitFor();
    await page.waitForTimeout(150);
    await page.mouse.up();
    await page.waitForTimeout(400);
    assert.equal((await order()).length, 6);
    for (const text of await toastTexts()) assert.ok(toastsBefore.has(text), `a new toast: ${text}`);
  });

  it("the side panel's width follows the handle within 160..480 and is saved with the settings", async () => {
    const panel = page.getByTestId("side-panel");
    assert.equal(Math.round((await panel.boundingBox()).width), 256);
    const handle = await center(page.getByTestId("side-panel-resize"));
    await page.mouse.move(handle.x, handle.y);
    await page.mouse.down();
    await page.mouse.move(handle.x - 400, handle.y, { steps: 8 });
    assert.equal(Math.round((await panel.boundingBox()).width), 480);
    await page.mouse.move(handle.x - 100, handle.y, { steps: 4 });
    await page.mouse.up();
    assert.equal(Math.round((await panel.boundingBox()).width), 356);

    const savedWidth = () =>
      page.evaluate(
        async () =>
          (await (await fetch("/ipc/get_sort_config", { method: "POST", body: "{}" })).json()).side_panel_width,
      );
    assert.equal(await eventually(savedWidth, (width) => width === 356), 356);

    // A new page life takes the width from the settings file.
    await page.reload();
    await page.getByText("PDFファイルをドラッグ＆ドロップ").waitFor();
    // The drop listener is registered right after the first render.
    await page.waitForTimeout(500);
    await session.emit("file-drop", { paths: [files.set], position: { x: 10, y: 10 } });
    await toast("set.pdf を読み込みました（5ページ）").waitFor({ timeout: 60_000 });
    await session.emit("file-drop", { paths: [files.extra], position: { x: 10, y: 10 } });
    await sideItems().nth(2).waitFor({ timeout: 60_000 });
    assert.equal(Math.round((await panel.boundingBox()).width), 356);
  });
});
