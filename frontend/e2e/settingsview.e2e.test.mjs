// The settings view against the real native side: the application tab's saves as the settings file
// records them, the rule editor's handles, the test read's pattern copy, the region preview's zoom,
// and the web site's links, which a build without a site does not offer.
import assert from "node:assert/strict";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, afterEach, before, describe, it } from "node:test";
import { SHEETS, writeDrawingSet } from "./drawingSet.mjs";
import { acceptTerms, eventually, openFromArgs, openSession, regionCanvasPoint } from "./harness.mjs";
import { sortRule } from "./ocrDrawingSet.mjs";

let folder;
let setPath;
before(() => {
  folder = mkdtempSync(join(tmpdir(), "mervane-settings-"));
  setPath = writeDrawingSet(join(folder, "set.pdf"), { pages: 2, size: SHEETS.A4, lines: 4 });
});
after(() => rmSync(folder, { recursive: true, force: true }));

let session;
const stored = () => session.api("/ipc/get_sort_config", {});

async function openSettings(tab, { withPdf = false } = {}) {
  const { page } = session;
  await session.open();
  await acceptTerms(page);
  if (withPdf) {
    await openFromArgs(session, setPath, (timeout) =>
      page.getByText("set.pdf を読み込みました（2ページ）").waitFor({ timeout }),
    );
  }
  await page.getByRole("button", { name: "設定", exact: true }).click();
  await page.getByRole("tab", { name: tab }).click();
}

describe("the settings view", () => {
  afterEach(async () => {
    await session.close();
  });

  it("a switch or view mode chosen while a typed field waits to be saved is kept on screen and in the file", async () => {
    session = await openSession();
    await openSettings("アプリ設定");
    const { page } = session;
    const backup = page.getByRole("switch", { name: "上書き保存時にバックアップを作成" });
    await eventually(
      () => backup.getAttribute("aria-checked"),
      (checked) => checked === "true",
    );

    await page.getByLabel("エクスポートファイル名テンプレート").fill("{filename}_x");
    await backup.click();
    await page.getByLabel("デフォルトのズーム倍率").fill("2");
    await page.getByRole("button", { name: "テーブル", exact: true }).click();
    // Past the typed fields' delay: nothing is taken back.
    await page.waitForTimeout(1200);
    assert.equal(await backup.getAttribute("aria-checked"), "false");
    assert.equal(
      await page.getByRole("button", { name: "テーブル", exact: true }).getAttribute("aria-pressed"),
      "true",
    );
    const config = await stored();
    assert.deepEqual(
      [config.export_template, config.backup_on_overwrite, config.default_zoom_level, config.default_view_mode],
      ["{filename}_x", false, 2, "table"],
    );
  });

  it("rules are reordered by their handles and saved in that order; the test read's pattern is copied", async () => {
    session = await openSession({ browser: { permissions: ["clipboard-read", "clipboard-write"] } });
    const config = await stored();
    const labels = ["一", "二", "三"];
    await session.api("/ipc/save_sort_config", {
      config: { ...config, sort_rules: labels.map((label, i) => sortRule(`P${i}`, label)) },
    });
    // The recogniser's answer without running the models.
    await session.page.route("**/ipc/run_ocr", (route) =>
      route.fulfill({ contentType: "application/json", body: '{"text":"AB-12","raw":"AB-12","confidence":0.9}' }),
    );
    await openSettings("ソート・OCR", { withPdf: true });
    const { page } = session;
    const shownLabels = () =>
      page
        .getByTestId("sort-rule-row")
        .evaluateAll((rows) => rows.map((row) => row.querySelectorAll("input")[3].value));

    // The third rule's handle dragged onto the first row, moving up and a little sideways.
    // The editor scrolls below the page preview: the rows are brought into view first.
    await page.getByTestId("sort-rule-row").last().scrollIntoViewIfNeeded();
    const handle = await page.getByRole("button", { name: "ルール 3 を移動" }).boundingBox();
    const firstRow = await page.getByTestId("sort-rule-row").first().boundingBox();
    await page.mouse.move(handle.x + handle.width / 2, handle.y + handle.height / 2);
    await page.mouse.down();
    await page.mouse.move(handle.x + 60, firstRow.y + firstRow.height / 2, { steps: 10 });
    await page.mouse.up();
    assert.deepEqual(await eventually(shownLabels, (shown) => shown[0] === "三"), ["三", "一", "二"]);
    // The drag's sensor swallows clicks until a 50 ms timer after the drop, which a loaded machine
    // runs late: a timer of the page's own, set after it with a later deadline, runs after it.
    await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 60)));
    await page.getByRole("button", { name: "ソート順を保存" }).click();
    await page.getByText("ソート順序を保存しました").waitFor();
    assert.deepEqual(
      (await stored()).sort_rules.map((rule) => rule.label),
      ["三", "一", "二"],
    );

    const copy = page.getByRole("button", { name: "補正パターンをコピー" });
    assert.equal(await copy.isDisabled(), true);
    await page.getByRole("button", { name: "テスト読み取り" }).click();
    await page.getByTestId("ocr-test-pattern").getByText("@@-##").waitFor({ timeout: 20_000 });
    await copy.click();
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), "@@-##");
    // The button shows a check mark for a moment.
    await copy.locator("svg.lucide-check").waitFor();
    await copy.locator("svg.lucide-copy").waitFor({ timeout: 5000 });
  });

  it("the region preview zooms with its buttons and with Ctrl+wheel, within 100 % and 500 %", async () => {
    session = await openSession();
    await openSettings("ソート・OCR", { withPdf: true });
    const { page } = session;
    await regionCanvasPoint(page);
    const zoomOut = page.getByRole("button", { name: "縮小" });
    const zoomIn = page.getByRole("button", { name: "拡大" });
    const shown = () => zoomOut.locator("xpath=following-sibling::span[1]").textContent();
    const canvasWidth = () =>
      page.getByTestId("region-canvas").evaluate((canvas) => canvas.getBoundingClientRect().width);
    assert.equal(await shown(), "100%");
    assert.equal(await zoomOut.isDisabled(), true);
    const fitted = await canvasWidth();

    await zoomIn.click();
    assert.equal(await shown(), "150%");
    for (let i = 0; i < 7; i++) if (!(await zoomIn.isDisabled())) await zoomIn.click();
    assert.equal(await shown(), "500%");
    assert.equal(await zoomIn.isDisabled(), true);
    await zoomOut.click();
    assert.equal(await shown(), "450%");

    // Ctrl+wheel towards the user zooms out by a quarter per turn, and the area does not scroll.
    const area = await page.getByTestId("region-canvas").locator("xpath=..").boundingBox();
    await page.mouse.move(area.x + area.width / 2, area.y + area.height / 2);
    await page.keyboard.down("Control");
    for (let i = 0; i < 2; i++) await page.mouse.wheel(0, 100);
    await page.keyboard.up("Control");
    assert.equal(await eventually(shown, (text) => text === "400%"), "400%");
    const container = page.getByTestId("region-canvas").locator("xpath=..");
    assert.equal(await container.evaluate((element) => element.scrollTop), 0);
    const wide = await canvasWidth();
    assert.ok(wide > 3 * fitted, `${wide} against ${fitted}`);
    await page.keyboard.down("Control");
    for (let i = 0; i < 20; i++) await page.mouse.wheel(0, 100);
    await page.keyboard.up("Control");
    assert.equal(await eventually(shown, (text) => text === "100%"), "100%");
  });
});

describe("the web site's links", () => {
  afterEach(async () => {
    await session.close();
  });

  for (const site of [null, "http://127.0.0.1:9/maker"]) {
    it(
      site === null ? "are not offered by a build without a web site" : "open the site's pages in the system browser",
      async () => {
        session = await openSession({ env: site === null ? {} : { MERVANE_TEST_SITE_URL: site } });
        const { page } = session;
        await session.open();
        await acceptTerms(page);
        await page.getByText("PDFファイルをドラッグ＆ドロップ").waitFor();
        const manual = page.getByRole("button", { name: "使い方・マニュアルを見る" });
        await page.getByRole("button", { name: "このアプリについて" }).click();
        const about = page.getByRole("dialog", { name: "Mervane Beta" });
        await about.getByRole("button", { name: "ライセンス全文を表示" }).waitFor();
        const siteButtons = ["公式サイト", "使い方・マニュアル", "お問い合わせ"].map((name) =>
          about.getByRole("button", { name, exact: true }),
        );
        if (site === null) {
          assert.equal(await manual.count(), 0);
          for (const button of siteButtons) assert.equal(await button.count(), 0);
          return;
        }
        for (const button of siteButtons) await button.click();
        await page.keyboard.press("Escape");
        await about.waitFor({ state: "detached" });
        await manual.click();
        const report = await eventually(session.windowReport, (r) => r.opened.length === 4);
        assert.deepEqual(report.opened, [`${site}/`, `${site}/manual`, `${site}/contact`, `${site}/manual`]);
      },
    );
  }
});
