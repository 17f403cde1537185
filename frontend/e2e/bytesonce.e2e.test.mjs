// A file's bytes cross the command channel once while the page shows it: the thumbnails, every
// high-resolution render of the preview and the side panel's renders share them. A save as renders
// the written file; closing lets go of everything, so a file reopened after closing is read anew.
// The OCR settings' test reads crop from the same bytes.
import assert from "node:assert/strict";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, afterEach, before, beforeEach, describe, it } from "node:test";
import { encryptCopy, SHEETS, writeDrawingSet } from "./drawingSet.mjs";
import { acceptTerms, eventually, openSession, regionCanvasPoint } from "./harness.mjs";
import { NUMBER_REGION, writeDrawingSet as writeNumberedSet } from "./ocrDrawingSet.mjs";

/** Sheets with drawing numbers in their title blocks, for the OCR settings' test reads. */
const NUMBERED = ["A-101", "S-201", "E-402"];

let dir;
const files = {};

before(() => {
  dir = mkdtempSync(join(tmpdir(), "mervane-bytesonce-"));
  files.set = writeDrawingSet(join(dir, "set.pdf"), { pages: 12, size: SHEETS.A4, lines: 8 });
  files.other = writeDrawingSet(join(dir, "other.pdf"), { pages: 2, size: SHEETS.A3, lines: 8 });
  files.locked = encryptCopy(files.other, join(dir, "locked.pdf"), "s3cret");
  files.numbered = join(dir, "numbered.pdf");
  writeNumberedSet(
    files.numbered,
    NUMBERED.map((number) => ({ number })),
  );
});

after(() => rmSync(dir, { recursive: true, force: true }));

describe("one read per file", () => {
  let session;
  /** The paths of the `read_pdf_bytes` calls so far, in order. */
  let reads;
  beforeEach(async () => {
    session = await openSession();
    reads = [];
    session.page.on("request", (request) => {
      if (new URL(request.url()).pathname === "/ipc/read_pdf_bytes") reads.push(JSON.parse(request.postData()).path);
    });
    await session.open();
    await acceptTerms(session.page);
  });
  afterEach(async () => {
    assert.deepEqual(session.consoleErrors, []);
    await session.close();
  });

  const toast = (text) => session.page.locator("[data-sonner-toast]", { hasText: text });
  const drop = (path) => session.emit("file-drop", { paths: [path], position: { x: 100, y: 100 } });
  const loaded = (text) => toast(text).last().waitFor({ timeout: 30_000 });
  const card = (number) => session.page.locator(`[data-testid=page-area] img[alt="ページ ${number}"]`).first();
  // The render lies over the thumbnail, first of the two.
  const preview = () => session.page.getByRole("dialog", { name: "QuickLook" }).locator("img").first();
  /** Waits until the preview shows page `number` (from 1) rendered at high resolution. */
  async function hiResShown(number) {
    const image = preview();
    await session.page.waitForFunction(
      ({ alt }) => {
        // The preview shows the card's thumbnail until the high-resolution render is there.
        const img = document.querySelector('[aria-label="QuickLook"] img');
        const card = document.querySelector(`[data-testid=page-area] img[alt="${alt}"]`);
        return img?.alt === alt && img.src !== card?.src && img.complete && img.naturalWidth > 0;
      },
      { alt: `ページ ${number}` },
      { timeout: 20_000 },
    );
    return image.evaluate((img) => [img.naturalWidth, img.naturalHeight]);
  }

  it("thumbnails, ten preview steps and the side panel's pages read each file once", async () => {
    const { page } = session;
    await drop(files.set);
    await loaded("set.pdf を読み込みました（12ページ）");
    await drop(files.other);
    await loaded("追加PDF: other.pdf（2ページ）");
    assert.deepEqual(reads, [files.set, files.other]);

    await card(1).click();
    await page.keyboard.press("Space");
    // The high-resolution render is the page at scale 2: an A4 sheet of 595 x 842 points.
    assert.deepEqual(await hiResShown(1), [1190, 1684]);
    for (let number = 2; number <= 11; number++) {
      await page.keyboard.press("ArrowRight");
      await hiResShown(number);
    }
    // The window around the last pages reaches into the side panel's file; its renders are done.
    await page.waitForTimeout(500);
    assert.deepEqual(reads, [files.set, files.other]);
  });

  it("the OCR settings' page preview and three test reads on three pages read the file no more", async () => {
    const { page } = session;
    await drop(files.numbered);
    await loaded(`numbered.pdf を読み込みました（${NUMBERED.length}ページ）`);
    await page.getByRole("button", { name: "設定", exact: true }).click();
    await page.getByRole("tab", { name: "ソート・OCR", selected: true }).waitFor();

    // The rectangle drawn around the number cell, once the sheet's image is on the canvas.
    const at = await regionCanvasPoint(page);
    await page.mouse.move(...at(NUMBER_REGION.x, NUMBER_REGION.y));
    await page.mouse.down();
    await page.mouse.move(...at(NUMBER_REGION.x + NUMBER_REGION.w, NUMBER_REGION.y + NUMBER_REGION.h), { steps: 4 });
    await page.mouse.up();

    const testRead = page.getByRole("button", { name: "テスト読み取り" });
    const texts = [];
    for (let number = 1; number <= NUMBERED.length; number++) {
      if (number > 1) await page.getByRole("button", { name: "次のページ" }).click();
      await page.getByTestId("region-page-label").getByText(`p.${number} /`).waitFor();
      const answered = page.waitForResponse((response) => new URL(response.url()).pathname === "/ipc/run_ocr", {
        timeout: 30_000,
      });
      await testRead.click();
      await answered;
      await eventually(
        () => testRead.isEnabled(),
        (enabled) => enabled,
        5000,
      );
      texts.push(await page.getByTestId("ocr-test-result").textContent());
    }
    // Each read cut its own sheet's number cell.
    assert.deepEqual(
      texts.map((text) => text.replaceAll("-", "")),
      NUMBERED.map((number) => number.replaceAll("-", "")),
    );
    assert.deepEqual(reads, [files.numbered]);
  });

  it("a protected file is read once locked and once decrypted, however often the password is tried", async () => {
    const { page } = session;
    await drop(files.locked);
    const dialog = page.getByRole("dialog", { name: "パスワード付きPDF" });
    const field = dialog.getByLabel("パスワード");
    await field.fill("wrong");
    await field.press("Enter");
    await dialog.getByText("パスワードが正しくありません").waitFor({ timeout: 20_000 });
    await field.fill("s3cret");
    await field.press("Enter");
    await loaded("locked.pdf を読み込みました（2ページ）");
    assert.deepEqual(reads, [files.locked, files.locked]);
  });

  it("after a save as the pages come from the written file; after closing a reopened file is read anew", async () => {
    const { page } = session;
    await drop(files.set);
    await loaded("set.pdf を読み込みました（12ページ）");
    const saved = join(dir, "saved.pdf");
    await session.api("/test/dialog", saved);
    await page.getByRole("button", { name: "別名保存" }).click();
    await loaded("saved.pdf として保存しました");
    const invitation = page.getByRole("dialog", { name: "ご意見をお聞かせください" });
    await invitation.getByRole("button", { name: "閉じる" }).first().click();
    await invitation.waitFor({ state: "detached" });

    await card(3).click();
    await page.keyboard.press("Space");
    await hiResShown(3);
    await page.keyboard.press("Escape");
    // The written file is read once (for its thumbnails); the preview renders from those bytes.
    assert.deepEqual(reads, [files.set, saved]);

    await page.locator('[aria-label="ツールバー"]').getByRole("button", { name: "閉じる" }).click();
    await card(1).waitFor({ state: "detached" });
    // Closing dropped the page's copies with the native cache: the same file is read again.
    writeDrawingSet(saved, { pages: 2, size: SHEETS.A4, lines: 8 });
    await drop(saved);
    await loaded("saved.pdf を読み込みました（2ページ）");
    assert.deepEqual(reads, [files.set, saved, saved]);
  });
});
