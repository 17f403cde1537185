// Opening PDFs in a real browser against the real native side: drawing sets made at run time,
// opened through the window's file-drop event and the file dialog, protected copies, damaged files.
import assert from "node:assert/strict";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, afterEach, before, beforeEach, describe, it } from "node:test";
import { encryptCopy, SHEETS, writeDrawingSet, writeNestedPageTree } from "./drawingSet.mjs";
import { acceptTerms, eventually, openSession } from "./harness.mjs";

let dir;
const files = {};

before(() => {
  dir = mkdtempSync(join(tmpdir(), "mervane-open-"));
  files.set = writeDrawingSet(join(dir, "mervane plan.pdf"), { pages: 3, size: SHEETS.A1, rotated: [2] });
  files.other = writeDrawingSet(join(dir, "other.PDF"), { pages: 2, size: SHEETS.A3 });
  // Enough drawing that its thumbnails take a few seconds even on an idle machine.
  files.large = writeDrawingSet(join(dir, "large set.pdf"), { pages: 100, size: SHEETS.A1, segments: 5000 });
  files.locked = encryptCopy(files.other, join(dir, "locked.pdf"), "s3cret");
  files.damaged = join(dir, "damaged.pdf");
  writeFileSync(files.damaged, "%PDF-1.7\nthis is no drawing\n%%EOF\n");
  files.nested = writeNestedPageTree(join(dir, "nested.pdf"), 2000);
  files.text = join(dir, "notes.txt");
  writeFileSync(files.text, "not a PDF");
});

after(() => rmSync(dir, { recursive: true, force: true }));

describe("opening PDFs", () => {
  let session;
  beforeEach(async () => {
    session = await openSession();
    await session.open();
    await acceptTerms(session.page);
  });
  afterEach(async () => {
    await session.close();
  });

  const toast = (text) => session.page.locator("[data-sonner-toast]", { hasText: text });
  const drop = (...paths) => session.emit("file-drop", { paths, position: { x: 100, y: 100 } });
  const statusText = () => session.page.getByRole("status").filter({ hasText: "ページ" }).innerText();
  const loaded = async (name, count) => {
    await toast(`${name} を読み込みました（${count}ページ）`).waitFor({ timeout: 30_000 });
    const status = await statusText();
    assert.match(status, new RegExp(`${name.replace(".", "\\.")}[\\s|]*${count}ページ`));
  };

  it("a dropped drawing set opens with its fonts' character maps; other dropped files are ignored", async () => {
    const { page } = session;
    const fetched = [];
    page.on("response", (response) => fetched.push(`${response.status()} ${new URL(response.url()).pathname}`));

    await drop(files.text, files.set, files.other);
    // While the images come, the status bar counts the rendered pages.
    await page
      .getByTestId("busy-progress")
      .filter({ hasText: / \/ 3$/ })
      .waitFor({ timeout: 30_000 });
    await loaded("mervane plan.pdf", 3);
    // The Japanese title block is set in a font the file does not embed: only the shipped
    // character map decodes it. The worker comes from the page, and so would the standard fonts.
    assert.ok(fetched.includes("200 /pdf.worker.min.mjs"), fetched.join("\n"));
    assert.ok(fetched.includes("200 /cmaps/UniJIS-UCS2-H.bcmap"), fetched.join("\n"));
    // (An unknown path would be answered with the page itself: the font's own first bytes tell.)
    const fontTag = await page.evaluate(async () => {
      const bytes = new Uint8Array(await (await fetch("/standard_fonts/LiberationSans-Regular.ttf")).arrayBuffer());
      return [...bytes.slice(0, 4)].join(",");
    });
    assert.equal(fontTag, "0,1,0,0");
    assert.deepEqual(session.consoleErrors, []);
  });

  it("thumbnails are capped in size and show the title block; search and the table find edited drawing numbers", async () => {
    const { page } = session;
    await drop(files.set);
    await loaded("mervane plan.pdf", 3);
    const images = page.locator('img[alt^="ページ "]');
    assert.equal(await images.count(), 3);

    // An A1 sheet at scale 1.5 would be 2526 x 3576 pixels: the thumbnail's longer side is 800.
    const sheet = await images.first().evaluate(async (img) => {
      await img.decode();
      const canvas = document.createElement("canvas");
      canvas.width = img.naturalWidth;
      canvas.height = img.naturalHeight;
      const context = canvas.getContext("2d");
      context.drawImage(img, 0, 0);
      // The Japanese line of the title block (lower right, set in a font the file does not embed).
      const s = img.naturalHeight / 2384;
      const line = context.getImageData(
        Math.round(1260 * s),
        Math.round((2384 - 70) * s),
        Math.round(180 * s),
        Math.round(28 * s),
      );
      let dark = 0;
      for (let i = 0; i < line.data.length; i += 4)
        if (line.data[i] + line.data[i + 1] + line.data[i + 2] < 300) dark++;
      const type = (await (await fetch(img.src)).blob()).type;
      return { width: img.naturalWidth, height: img.naturalHeight, dark, src: img.src.slice(0, 5), type };
    });
    assert.deepEqual([sheet.width, sheet.height, sheet.src, sheet.type], [565, 800, "blob:", "image/jpeg"]);
    assert.ok(sheet.dark > 10, `the Japanese line shows ${sheet.dark} dark pixels`);

    // A drawing number typed into the second card's caption, then searched for in any case.
    await page.locator("[data-page-id]").nth(1).getByText("未読み取り").dblclick();
    const field = page.getByRole("textbox", { name: "図番" });
    await field.fill("A-102");
    await field.press("Enter");
    const search = page.getByPlaceholder("検索...");
    await search.fill("  a-10 ");
    await eventually(
      () => images.count(),
      (n) => n === 1,
    );
    assert.equal(await images.count(), 1);
    assert.equal(await images.first().getAttribute("alt"), "ページ 2");
    await search.fill("   ");
    await eventually(
      () => images.count(),
      (n) => n === 3,
    );

    await page.getByRole("button", { name: "テーブル表示" }).click();
    const table = page.getByTestId("page-table");
    await table.waitFor();
    assert.equal(await table.locator("tbody tr").count(), 3);
    await search.fill("A-102");
    await eventually(
      () => table.locator("tbody tr").count(),
      (n) => n === 1,
    );
    const preview = page.getByTestId("table-preview");
    assert.match(await preview.innerText(), /p\.2 \| mervane plan\.pdf/);
    await page.getByRole("button", { name: "グリッド表示" }).click();
    await eventually(
      () => images.count(),
      (n) => n === 1,
    );
  });

  for (const { way, act, after } of [
    {
      way: "closed",
      act: ({ page }) =>
        page.getByRole("navigation", { name: "ツールバー" }).getByRole("button", { name: "閉じる" }).click(),
      after: async ({ page }) =>
        page.getByRole("status").filter({ hasText: "PDFファイルを開いてください" }).waitFor({ timeout: 30_000 }),
    },
    {
      way: "replaced by another file",
      act: async ({ page, api }) => {
        await api("/test/dialog", files.other);
        await page.getByRole("button", { name: "PDFを開く" }).click();
      },
      after: () => loaded("other.PDF", 2),
    },
  ]) {
    it(`a load that is ${way} while its thumbnails render stops rendering and reports nothing`, async () => {
      const { page } = session;
      const lanes = () => page.workers().filter((worker) => worker.url().includes("thumbnailWorker"));
      await drop(files.large);
      await page.locator("[data-page-id]").first().waitFor({ timeout: 30_000 });
      assert.ok(
        (await eventually(
          () => lanes().length,
          (n) => n > 0,
          30_000,
        )) > 0,
      );
      await act(session);
      await after(session);
      // Every lane ends long before the set's thumbnails could have been rendered, and the stopped
      // load never says that it has loaded.
      assert.equal(
        await eventually(
          () => lanes().length,
          (n) => n === 0,
          30_000,
        ),
        0,
      );
      assert.equal(await toast("large set.pdf を読み込みました").count(), 0);
      assert.deepEqual(session.consoleErrors, []);
    });
  }

  it("a protected copy asks for its password: a wrong one keeps the dialog, the right one opens it", async () => {
    const { page } = session;
    await drop(files.locked);
    const dialog = page.getByRole("dialog", { name: "パスワード付きPDF" });
    await dialog.waitFor({ timeout: 30_000 });
    await dialog.getByText("「locked.pdf」はパスワードで保護されています。パスワードを入力してください。").waitFor();
    assert.equal(await dialog.getByText("パスワードが正しくありません").count(), 0);
    const open = dialog.getByRole("button", { name: "開く" });
    assert.equal(await open.isDisabled(), true);

    const field = dialog.getByLabel("パスワード");
    await field.fill("wrong");
    await field.press("Enter");
    await dialog.getByText("パスワードが正しくありません").waitFor({ timeout: 30_000 });
    assert.equal(await field.inputValue(), "wrong");

    await field.fill("s3cret");
    await open.click();
    await dialog.waitFor({ state: "detached", timeout: 30_000 });
    await toast("locked.pdf を読み込みました（2ページ）").waitFor({ timeout: 30_000 });
  });

  it("opens from the start screen and the toolbar; a cancelled dialog changes nothing", async () => {
    const { page, api } = session;
    await api("/test/dialog", files.other);
    await page.getByText("PDFファイルをドラッグ＆ドロップ").click();
    await loaded("other.PDF", 2);

    await api("/test/dialog", null);
    await page.getByRole("button", { name: "PDFを開く" }).click();
    await eventually(
      () => api("/test/dialogs"),
      (shown) => shown.length === 2,
    );
    assert.match(await statusText(), /other\.PDF[\s|]*2ページ/);
    await api("/test/dialog", files.set);
    await page.getByRole("button", { name: "PDFを開く" }).click();
    await loaded("mervane plan.pdf", 3);
    const dialogs = await api("/test/dialogs");
    assert.equal(dialogs.length, 3);
    assert.ok(dialogs.every((dialog) => dialog.kind === "open"));
  });

  it("a damaged file shows an error toast and leaves the open drawing set as it was", async () => {
    const { page, api } = session;
    await drop(files.damaged);
    await toast("PDFの読み込みに失敗しました").waitFor({ timeout: 30_000 });
    assert.match(
      await page.getByRole("status").filter({ hasText: "PDFファイルを開いてください" }).innerText(),
      /開いて/,
    );

    await toast("PDFの読み込みに失敗しました").waitFor({ state: "detached", timeout: 30_000 });

    await drop(files.other);
    await loaded("other.PDF", 2);
    await api("/test/dialog", files.damaged);
    await page.getByRole("button", { name: "PDFを開く" }).click();
    await toast("PDFの読み込みに失敗しました").waitFor({ timeout: 30_000 });
    // With a main PDF open, a dropped file becomes the additional PDF.
    await drop(files.damaged);
    await toast("追加PDFの読み込みに失敗しました").waitFor({ timeout: 30_000 });
    assert.match(await statusText(), /other\.PDF[\s|]*2ページ/);
  });

  it("a file the saving side cannot load is refused with its reason, as the main PDF and as the additional one", async () => {
    const { page } = session;
    const refusal = "PDFの読み込みに失敗しました: the page tree is nested deeper than 1024 levels";
    await drop(files.nested);
    await toast(refusal).waitFor({ timeout: 30_000 });
    assert.match(
      await page.getByRole("status").filter({ hasText: "PDFファイルを開いてください" }).innerText(),
      /開いて/,
    );
    await toast(refusal).waitFor({ state: "detached", timeout: 30_000 });

    await drop(files.other);
    await loaded("other.PDF", 2);
    await drop(files.nested);
    await toast(refusal).waitFor({ timeout: 30_000 });
    assert.equal(await toast("追加PDF:").count(), 0);
    assert.match(await statusText(), /other\.PDF[\s|]*2ページ/);
  });
});
