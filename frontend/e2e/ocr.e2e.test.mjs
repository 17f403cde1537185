// The OCR road end to end: a drawing set made at run time, read by the real OCR models through the
// test host, sorted by rules stored in the settings, and the settings view that edits them.
import assert from "node:assert/strict";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, afterEach, before, beforeEach, describe, it } from "node:test";
import { DISCIPLINE_RULES, NUMBER_REGION, sortRule, writeDrawingSet } from "./ocrDrawingSet.mjs";
import { acceptTerms, eventually, openSession, regionCanvasPoint, serveTestModule } from "./harness.mjs";

// Stored shuffled; three sheets are stored turned by /Rotate 90.
const SHEETS = [
  { number: "E-402" },
  { number: "A-102", turned: true },
  { number: "S-201" },
  { number: "M-301", turned: true },
  { number: "A-101" },
  { number: "E-401", turned: true },
  { number: "S-202" },
];
const RULE_ORDER = ["A-101", "A-102", "S-201", "S-202", "M-301", "E-401", "E-402"];
const RULES = DISCIPLINE_RULES;

/** Drawing numbers compare without "-" (the correction may drop it). */
const plain = (numbers) => numbers.map((number) => (number === null ? null : number.replaceAll("-", "")));

let folder;
let setPath;
before(() => {
  folder = mkdtempSync(join(tmpdir(), "mervane-ocr-e2e-"));
  setPath = join(folder, "set.pdf");
  writeDrawingSet(setPath, SHEETS);
});
after(() => rmSync(folder, { recursive: true, force: true }));

/** Opens the page with the rules and the number cell stored, and the drawing set loaded. */
async function openDrawingSet(session) {
  const { page, api } = session;
  await api("/ipc/save_sort_config", { config: { sort_rules: RULES, ocr_region: NUMBER_REGION } });
  await session.open();
  await acceptTerms(page);
  await session.emit("open-file-from-args", setPath);
  await page.getByText(`set.pdf を読み込みました（${SHEETS.length}ページ）`).waitFor({ timeout: 30_000 });
}

/** The drawing numbers of the grid's cards in order; null for a page not read. */
function cardNumbers(page) {
  return page.evaluate(() =>
    [...document.querySelectorAll('[data-testid="page-area"] span')]
      .map((span) => span.textContent)
      .filter((text) => text.startsWith("📌 ") || text === "未読み取り")
      .map((text) => (text === "未読み取り" ? null : text.slice(3))),
  );
}

describe("OCR", () => {
  let session;
  beforeEach(async () => {
    session = await openSession();
  });
  afterEach(async () => {
    await session.close();
  });

  it("one click reads every number and sorts by the rules; page edits wait for the run; undo takes back order, then numbers", async () => {
    const { page } = session;
    await openDrawingSet(session);
    assert.deepEqual(await cardNumbers(page), Array(SHEETS.length).fill(null));

    // Hold the native batch so the run is visibly under way.
    let release;
    const held = new Promise((resolve) => (release = resolve));
    await page.route("**/ipc/run_ocr_batch", async (route) => {
      await held;
      await route.continue();
    });
    // A page selected before the run, for the keys to act on.
    await page.getByText("p.1 | set.pdf").click();
    await page.getByRole("button", { name: "OCR実行" }).click();
    const overlay = page.getByTestId("ocr-progress-overlay");
    await overlay.waitFor();
    // Every crop is made; the held batch is what the run waits for.
    const progress = await eventually(
      () => overlay.textContent(),
      (text) => text.endsWith(`${SHEETS.length} / ${SHEETS.length}ページ`),
      60_000,
    );
    assert.match(progress, new RegExp(`${SHEETS.length} / ${SHEETS.length}ページ`));
    // Neither the toolbar, the views nor the keys change the list meanwhile.
    const toolbar = page.getByRole("navigation", { name: "ツールバー" });
    for (const name of ["自動並び替え", "閉じる"]) {
      await assert.rejects(toolbar.getByRole("button", { name, exact: true }).click({ timeout: 500, trial: true }));
    }
    await assert.rejects(page.getByText("p.2 | set.pdf").click({ timeout: 500, trial: true }));
    await page.keyboard.press("Delete");
    await page.keyboard.press("Control+d");
    assert.equal(await page.getByText(/ページを(削除|複製)しました/).count(), 0);
    release();
    await overlay.waitFor({ state: "detached", timeout: 30_000 });
    await page.unroute("**/ipc/run_ocr_batch");

    // The numbers show before the sort that follows the run has answered.
    await page.getByText("自動並び替えが完了しました").first().waitFor({ timeout: 30_000 });
    const sorted = await eventually(
      () => cardNumbers(page),
      (numbers) => numbers.every((number) => number !== null),
      10_000,
    );
    assert.equal(sorted.length, SHEETS.length);
    assert.deepEqual(plain(sorted), plain(RULE_ORDER));
    await page.getByText("OCR完了").first().waitFor();

    await page.getByRole("button", { name: "元に戻す" }).click();
    assert.deepEqual(plain(await cardNumbers(page)), plain(SHEETS.map((sheet) => sheet.number)));
    await page.getByRole("button", { name: "元に戻す" }).click();
    assert.deepEqual(await cardNumbers(page), Array(SHEETS.length).fill(null));
    assert.equal(await page.getByRole("button", { name: "元に戻す" }).isDisabled(), true);
  });

  it("crops render only the rectangle, with the pixels of a cut from the whole page", async () => {
    const { page } = session;
    await openDrawingSet(session);
    await serveTestModule(page, "cropReference");
    const compare = (pageIndex, region, scale) =>
      page.evaluate(
        async ([path, index, rect, s]) => (await import("/__e2e/cropReference.js")).compareCrops(path, index, rect, s),
        [setPath, pageIndex, region, scale],
      );
    // Text and straight lines of the title block come out identical.
    const exact = [
      ["the number cell of an upright sheet", 0, NUMBER_REGION, 3],
      ["the number cell of a turned sheet", 1, NUMBER_REGION, 3],
      ["the title block at an odd scale", 5, { x: 0.7345, y: 0.7789, w: 0.2567, h: 0.2011 }, 1.7],
      ["past the page's edges", 2, { x: -0.05, y: 0.9, w: 0.2, h: 0.2 }, 3],
      ["past the right and top edges", 6, { x: 0.9, y: -0.1, w: 0.2, h: 0.15 }, 1],
      ["narrower than a pixel", 0, { x: 0.5, y: 0.5, w: 0.0001, h: 0.1 }, 3],
    ];
    for (const [name, pageIndex, region, scale] of exact) {
      const result = await compare(pageIndex, region, scale);
      assert.deepEqual(result.crop, result.reference, name);
      assert.equal(result.differing, 0, name);
      assert.equal(result.empty, name === "narrower than a pixel", name);
    }
    // A slanted stroke that the crop cuts short is anti-aliased a shade differently along its edge
    // (the rasteriser clips it at other points); its place and width stay the same.
    const slanted = await compare(3, { x: 0.1234, y: 0.2345, w: 0.3456, h: 0.1567 }, 1.7);
    assert.deepEqual(slanted.crop, slanted.reference);
    assert.ok(slanted.differing < 0.005 * slanted.crop[0] * slanted.crop[1] * 4, JSON.stringify(slanted));
    assert.ok(slanted.largest < 48, JSON.stringify(slanted));
  });

  it("crops made in one call keep the list's order and the pixels of the page's own crop of each sheet", async () => {
    const { page } = session;
    await openDrawingSet(session);
    await serveTestModule(page, "cropReference");
    // Every sheet, in an order of its own with one sheet twice; the rectangles cut a slanted stroke,
    // cross the page's edges and fill the number cell.
    const order = [6, 2, 0, 5, 3, 1, 4, 2];
    const cases = [
      ["the number cell", NUMBER_REGION, 3],
      ["a slanted stroke at an odd scale", { x: 0.1234, y: 0.2345, w: 0.3456, h: 0.1567 }, 1.7],
      ["past the page's edges", { x: -0.05, y: 0.9, w: 0.2, h: 0.2 }, 3],
    ];
    for (const [name, region, scale] of cases) {
      const { progress, results } = await page.evaluate(
        async ([path, indices, rect, s]) =>
          (await import("/__e2e/cropReference.js")).compareWithPageThread(path, indices, rect, s),
        [setPath, order, region, scale],
      );
      assert.equal(progress, order.length, name);
      for (const [i, result] of results.entries()) {
        assert.deepEqual(result.size.slice(0, 2), result.size.slice(2), `${name}, crop ${i}`);
        assert.equal(result.differing, 0, `${name}, crop ${i}: ${JSON.stringify(result)}`);
      }
    }
  });

  it("the settings view: draw, test read, save and reopen; export and import through the dialogs", async () => {
    const { page, api } = session;
    await openDrawingSet(session);
    await page.getByRole("button", { name: "設定", exact: true }).click();
    await page.getByRole("tab", { name: "ソート・OCR", selected: true }).waitFor();

    // Draw from bottom right to top left around the number cell of the first sheet.
    const at = await regionCanvasPoint(page);
    await page.mouse.move(...at(NUMBER_REGION.x + NUMBER_REGION.w, NUMBER_REGION.y + NUMBER_REGION.h));
    await page.mouse.down();
    await page.mouse.move(...at(0.9, 0.95), { steps: 4 });
    await page.mouse.move(...at(NUMBER_REGION.x, NUMBER_REGION.y), { steps: 4 });
    await page.mouse.up();
    const field = async (label) => Number(await page.getByLabel(label, { exact: true }).inputValue());
    const x = await field("X");
    // The fields show two decimals.
    for (const [label, value] of [
      ["X", NUMBER_REGION.x],
      ["Y", NUMBER_REGION.y],
      ["幅", NUMBER_REGION.w],
      ["高さ", NUMBER_REGION.h],
    ]) {
      assert.ok(Math.abs((await field(label)) - value) <= 0.006, `${label} ${await field(label)} for ${value}`);
    }

    await page.getByRole("button", { name: "テスト読み取り" }).click();
    const result = page.getByTestId("ocr-test-result");
    await eventually(
      () => result.textContent(),
      (text) => text !== "読み取り中..." && text !== "—",
      20_000,
    );
    const text = await result.textContent();
    assert.equal(text.replaceAll("-", ""), "E402");
    assert.equal(
      await page.getByTestId("ocr-test-pattern").textContent(),
      text.replace(/[A-Z]/g, "@").replace(/\d/g, "#"),
    );

    await page.getByRole("button", { name: "OCR設定を保存" }).click();
    await page.getByText("OCR設定を保存しました").waitFor();
    await page.getByRole("button", { name: "設定を閉じる" }).click();
    await page.getByRole("button", { name: "設定", exact: true }).click();
    assert.equal(await page.getByLabel("X", { exact: true }).inputValue(), x.toFixed(2));

    // Export writes the settings file as it stands; import replaces the rules shown.
    const exported = join(folder, "exported.json");
    await page.getByRole("tab", { name: "アプリ設定" }).click();
    await api("/test/dialog", exported);
    await page.getByRole("button", { name: "エクスポート" }).click();
    await page.getByText("設定をエクスポートしました").waitFor();
    const written = JSON.parse(readFileSync(exported, "utf8"));
    assert.equal(written.ocr_region.x.toFixed(2), x.toFixed(2));
    assert.deepEqual(
      written.sort_rules.map((r) => r.label),
      RULES.map((r) => r.label),
    );

    const imported = join(folder, "imported.json");
    writeFileSync(imported, JSON.stringify({ ...written, sort_rules: [sortRule("Z", "取り込み済み")] }));
    await api("/test/dialog", imported);
    // The two toasts stacked can cover the tab's buttons, and a toast under the pointer stays until
    // the pointer leaves it: move away and let them go before the next click.
    await page.mouse.move(0, 0);
    await eventually(
      () => page.locator("[data-sonner-toast]").count(),
      (count) => count === 0,
      15_000,
    );
    await page.getByRole("button", { name: "インポート" }).click();
    await page.getByText("設定をインポートしました").waitFor();
    await page.getByRole("tab", { name: "ソート・OCR" }).click();
    assert.equal(await page.getByLabel("表示ラベル 1").inputValue(), "取り込み済み");
    assert.equal(await page.getByTestId("sort-rule-row").count(), 1);
    const dialogs = await api("/test/dialogs");
    assert.deepEqual(
      dialogs.map((dialog) => dialog.kind),
      ["save", "open"],
    );
  });
});
