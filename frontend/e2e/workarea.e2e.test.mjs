// The work area as a user meets it: the preview, what a save leaves behind, the OCR state of a new
// file, the side panel, the confirmations and the password prompts, against the real native side.
import assert from "node:assert/strict";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, afterEach, before, beforeEach, describe, it } from "node:test";
import { bandOf, encryptCopy, SHEETS, writeDrawingSet } from "./drawingSet.mjs";
import { acceptTerms, eventually, openFromArgs, openSession } from "./harness.mjs";

let folder;
const files = {};

before(() => {
  folder = mkdtempSync(join(tmpdir(), "mervane-workarea-"));
  files.set = writeDrawingSet(join(folder, "set.pdf"), { pages: 3, size: SHEETS.A4, lines: 4, bands: true });
  files.other = writeDrawingSet(join(folder, "other.pdf"), { pages: 2, size: SHEETS.A4, lines: 4 });
  files.locked = encryptCopy(files.other, join(folder, "locked.pdf"), "s3cret");
});
after(() => rmSync(folder, { recursive: true, force: true }));

let session;
const cards = () => session.page.locator('[data-testid=page-area] img[alt^="ページ "]');
const card = (n) => session.page.locator(`[data-testid=page-area] img[alt="ページ ${n}"]`).first();
const toast = (text) => session.page.locator("[data-sonner-toast]", { hasText: text });
const statusBar = () => session.page.locator("footer[role=status]");
const preview = () => session.page.getByTestId("quick-look");
const previewImage = () => preview().locator('img[alt^="ページ "]');

/** Opens `path` as the main PDF and waits for its `count` cards. */
function openMain(path, count) {
  return openFromArgs(session, path, (timeout) =>
    session.page.waitForFunction(
      (n) => document.querySelectorAll('[data-testid=page-area] img[alt^="ページ "]').length === n,
      count,
      { timeout },
    ),
  );
}

/** Waits until the preview shows its high-resolution render (scale 2: wider than the thumbnail). */
async function hiResShown() {
  await session.page.waitForFunction(
    () => {
      const image = document.querySelector('[data-testid=quick-look] img[alt^="ページ "]');
      return image !== null && image.complete && image.naturalWidth > 1000;
    },
    null,
    { timeout: 30_000 },
  );
}

async function start() {
  await session.open();
  await acceptTerms(session.page);
  await openMain(files.set, 3);
}

describe("the work area", () => {
  beforeEach(async () => {
    session = await openSession();
  });
  afterEach(async () => {
    await session.close();
  });

  it("a preview closed with Escape stays closed when a card is clicked or right-clicked afterwards", async () => {
    const { page } = session;
    await start();
    await card(2).click();
    await page.keyboard.press("Space");
    await hiResShown();
    await page.keyboard.press("Escape");
    await preview().waitFor({ state: "detached" });

    await card(3).click();
    await card(1).click({ button: "right" });
    await page.getByRole("menu").waitFor();
    await page.waitForTimeout(200);
    assert.equal(await preview().count(), 0);
    await page.keyboard.press("Escape");
    await card(2).dblclick();
    await preview().getByText("2 / 3").waitFor();
  });

  it("the preview zooms with Ctrl+wheel about the pointer, pans by dragging and centres again at zoom 1", async () => {
    const { page } = session;
    await start();
    await card(1).dblclick();
    await hiResShown();
    const viewer = page.getByTestId("quick-look-viewer");
    const box = await viewer.boundingBox();
    const sheet = viewer.locator("> div");
    /** [pan x, pan y, zoom] of the page box, rounded to a tenth. */
    const placed = async () => {
      const style = await sheet.evaluate((element) => element.style.transform);
      const [, x, y, zoom] = style.match(/translate\((\S+)px, (\S+)px\) scale\((\S+)\)/);
      return [x, y, zoom].map((n) => Math.round(Number(n) * 10) / 10 + 0);
    };
    assert.deepEqual(await placed(), [0, 0, 1]);

    // Without Ctrl the wheel leaves the page as it is.
    const [cx, cy] = [Math.round(box.x + box.width / 2), Math.round(box.y + box.height / 2)];
    await page.mouse.move(cx + 100, cy);
    await page.mouse.wheel(0, -100);
    await page.waitForTimeout(100);
    assert.deepEqual(await placed(), [0, 0, 1]);
    // Two turns away from the user: 1.1, then 1.21 times, the point under the pointer staying put.
    await page.keyboard.down("Control");
    await page.mouse.wheel(0, -100);
    await page.mouse.wheel(0, -100);
    await page.keyboard.up("Control");
    await eventually(placed, ([, , zoom]) => zoom === 1.2);
    const [x, y, zoom] = await placed();
    assert.ok(Math.abs(x + 21) <= 0.6 && Math.abs(y) <= 0.6 && zoom === 1.2, `${[x, y, zoom]}`);
    assert.match(await viewer.evaluate((element) => element.className), /cursor-grab/);

    // Dragging moves the page by the pointer's movement.
    await page.mouse.move(cx, cy);
    await page.mouse.down();
    await page.mouse.move(cx + 40, cy + 30, { steps: 4 });
    await page.mouse.up();
    const [panX, panY] = await placed();
    assert.ok(Math.abs(panX - 19) <= 0.6 && Math.abs(panY - 30) <= 0.6, `${[panX, panY]}`);

    // Back to zoom 1, the page is centred again.
    await page.keyboard.down("Control");
    for (let i = 0; i < 3; i++) await page.mouse.wheel(0, 100);
    await page.keyboard.up("Control");
    assert.deepEqual(await eventually(placed, ([, , z]) => z === 1), [0, 0, 1]);
  });

  it("after a reorder and an overwrite nothing is selected and the preview shows each sheet's own render", async () => {
    const { page } = session;
    await start();
    // Renders of the sheets as they stand now: the preview opened on the first page renders all three.
    await card(1).click();
    await page.keyboard.press("Space");
    await hiResShown();
    assert.equal(await previewImage().evaluate(bandOf), 0);
    await preview().getByRole("button", { name: "閉じる" }).click();
    await preview().waitFor({ state: "detached" });

    await card(3).click();
    await page.keyboard.press("Home");
    await page.keyboard.press("Control+S");
    await toast("上書き保存しました").waitFor({ timeout: 30_000 });
    await page
      .getByRole("dialog", { name: "ご意見をお聞かせください" })
      .getByRole("button", { name: "閉じる" })
      .first()
      .click();

    // Delete right after the save has no selected sheet to act on.
    await page.keyboard.press("Delete");
    await page.waitForTimeout(200);
    assert.equal(await cards().count(), 3);
    assert.equal(await toast("ページを削除しました").count(), 0);

    // The first card is now the third sheet, and so is its preview.
    for (const [n, band] of [
      [1, 2],
      [2, 0],
      [3, 1],
    ]) {
      assert.equal(await card(n).evaluate(bandOf), band);
      await card(n).dblclick();
      await hiResShown();
      assert.equal(await previewImage().evaluate(bandOf), band, `the preview of card ${n}`);
      await preview().getByRole("button", { name: "閉じる" }).click();
    }
  });

  it("opening another file resets the OCR state; the save dialogs start in the open file's folder", async () => {
    const { page, api } = session;
    await start();
    // The recogniser's answer, one per crop, without running the models.
    await page.route("**/ipc/run_ocr_batch", async (route) => {
      const { imagesBase64 } = route.request().postDataJSON();
      const results = imagesBase64.map((_, i) => ({ text: `A-10${i + 1}`, raw: `A-10${i + 1}`, confidence: 0.9 }));
      await route.fulfill({ contentType: "application/json", body: JSON.stringify(results) });
    });
    await page.getByRole("button", { name: "OCR実行" }).click();
    await eventually(
      () => statusBar().innerText(),
      (text) => text.includes("OCR完了"),
      30_000,
    );

    await openMain(files.other, 2);
    await toast("other.pdf を読み込みました（2ページ）").waitFor();
    assert.match(await statusBar().innerText(), /OCR未実行/);
    assert.doesNotMatch(await statusBar().innerText(), /OCR完了/);

    await api("/test/dialog", null);
    await page.keyboard.press("Control+Shift+S");
    await card(1).click({ button: "right" });
    await api("/test/dialog", null);
    await page.getByRole("menuitem", { name: "選択ページを書き出し" }).click();
    const dialogs = await eventually(
      () => api("/test/dialogs"),
      (shown) => shown.length === 2,
    );
    assert.deepEqual(
      dialogs.map(({ kind, fileName, folder: start }) => [kind, fileName, start]),
      [
        ["save", "other_sorted.pdf", folder],
        ["save", "other_1pages.pdf", folder],
      ],
    );
  });

  it("an additional PDF's password opens it in the side panel, whose hint is shown whole", async () => {
    const { page } = session;
    await start();
    await session.emit("file-drop", { paths: [files.locked] });
    const dialog = page.getByRole("dialog", { name: "パスワード付きPDF" });
    await dialog.getByLabel("パスワード").fill("s3cret");
    await dialog.getByRole("button", { name: "開く" }).click();
    await toast("追加PDF: locked.pdf（2ページ）").waitFor({ timeout: 30_000 });
    const panel = page.getByTestId("side-panel");
    assert.equal(await panel.locator('img[alt^="ページ "]').count(), 2);
    assert.equal(await cards().count(), 3);

    for (const [hintText, select] of [
      ["選択→Spaceでプレビュー", false],
      ["(1選択中 · Space でプレビュー)", true],
    ]) {
      if (select) await panel.getByText("p.1 | locked.pdf").click();
      const whole = await panel
        .getByText(hintText, { exact: true })
        .evaluate((hint) => hint.scrollWidth <= hint.clientWidth);
      assert.equal(whole, true, hintText);
    }
  });

  it("cancelling a password leaves the open file; the confirmations' 閉じる and 終了する do what they say", async () => {
    const { page } = session;
    await start();
    await session.emit("open-file-from-args", files.locked);
    const dialog = page.getByRole("dialog", { name: "パスワード付きPDF" });
    await dialog.getByRole("button", { name: "キャンセル" }).click();
    await dialog.waitFor({ state: "detached" });
    assert.match(await statusBar().innerText(), /set\.pdf[\s|]*3ページ/);
    assert.equal(await cards().count(), 3);

    // An unsaved change: the toolbar's 閉じる asks, and the confirmation's 閉じる closes the file.
    await card(1).click();
    await page.keyboard.press("Delete");
    await page.getByRole("navigation", { name: "ツールバー" }).getByRole("button", { name: "閉じる" }).click();
    const confirmation = page.getByRole("dialog", { name: "Mervane: 未保存の変更" });
    await confirmation.getByText("PDFを閉じてよろしいですか？", { exact: false }).waitFor();
    await confirmation.getByRole("button", { name: "閉じる" }).click();
    await confirmation.waitFor({ state: "detached" });
    await page.getByText("PDFファイルをドラッグ＆ドロップ").waitFor();
    assert.match(await statusBar().innerText(), /PDFファイルを開いてください/);

    // Unsaved again: the window's close request asks, and 終了する destroys the window at once.
    await openMain(files.set, 3);
    await card(1).click();
    await page.keyboard.press("Delete");
    await session.emit("close-requested");
    await confirmation.getByText("アプリを終了してよろしいですか？", { exact: false }).waitFor();
    await confirmation.getByRole("button", { name: "終了する" }).click();
    const report = await eventually(session.windowReport, (r) => r.destroyed);
    assert.equal(report.destroyed, true);
    assert.equal(report.closeRequests, 0);
  });

  it("the stored view mode and zoom apply once, when the settings first arrive", async () => {
    const { page, api } = session;
    const stored = await api("/ipc/get_sort_config", {});
    await api("/ipc/save_sort_config", { config: { ...stored, default_view_mode: "table", default_zoom_level: 2 } });
    await session.open();
    await acceptTerms(page);
    const rows = page.getByTestId("page-table").locator("tbody tr");
    await openFromArgs(session, files.set, (timeout) => rows.nth(2).waitFor({ timeout }));
    await page.getByRole("button", { name: "グリッド表示" }).click();
    await eventually(
      () => statusBar().innerText(),
      (text) => text.includes("200%"),
    );
    assert.match(await statusBar().innerText(), /200%/);

    // New defaults saved from the settings tab take effect at the next start only.
    await page.getByRole("button", { name: "設定", exact: true }).click();
    await page.getByRole("tab", { name: "アプリ設定" }).click();
    await page.getByRole("button", { name: "グリッド", exact: true }).click();
    await eventually(
      () => api("/ipc/get_sort_config", {}),
      (config) => config.default_view_mode === "grid",
    );
    await page.getByRole("button", { name: "テーブル", exact: true }).click();
    await eventually(
      () => api("/ipc/get_sort_config", {}),
      (config) => config.default_view_mode === "table",
    );
    await page.getByRole("button", { name: "設定を閉じる" }).click();
    assert.equal(await cards().count(), 3);
    assert.equal(await page.getByTestId("page-table").count(), 0);
  });
});
