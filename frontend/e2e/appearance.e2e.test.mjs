// How the page looks whatever the machine has installed: its own fonts (the drawing numbers' pin
// included, on a machine without an emoji font) and the settings view's layout at the window's
// default and minimum sizes.
import assert from "node:assert/strict";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, afterEach, before, beforeEach, describe, it } from "node:test";
import { SHEETS, writeDrawingSet } from "./drawingSet.mjs";
import { sortRule } from "./ocrDrawingSet.mjs";
import { acceptTerms, eventually, openFromArgs, openSession, regionCanvasPoint } from "./harness.mjs";

const LANDSCAPE_A3 = [SHEETS.A3[1], SHEETS.A3[0]];

let dir;
let setPath;
before(() => {
  dir = mkdtempSync(join(tmpdir(), "mervane-appearance-"));
  setPath = writeDrawingSet(join(dir, "set.pdf"), { pages: 2, size: LANDSCAPE_A3, lines: 4 });
});
after(() => rmSync(dir, { recursive: true, force: true }));

describe("appearance", () => {
  let session;
  beforeEach(async () => {
    session = await openSession();
  });
  afterEach(async () => {
    await session.close();
  });

  async function openSet() {
    const { page } = session;
    await session.open();
    await acceptTerms(page);
    await openFromArgs(session, setPath, (timeout) =>
      page.getByText("set.pdf を読み込みました（2ページ）").waitFor({ timeout }),
    );
  }

  it("every glyph comes from the page's own fonts, the pin included; the licence list names them", async () => {
    const { page } = session;
    await openSet();
    await page.locator("[data-page-id]").first().getByText("未読み取り").dblclick();
    const field = page.getByRole("textbox", { name: "図番" });
    await field.fill("A-101");
    await field.press("Enter");

    // Chromium reports which fonts drew the text of a node: the families and whether they came
    // from the page (web fonts) or from the machine.
    const cdp = await page.context().newCDPSession(page);
    await cdp.send("DOM.enable");
    await cdp.send("CSS.enable");
    const fontsOf = async (locator) => {
      await locator.evaluate((element) => element.setAttribute("data-font-probe", ""));
      const { root } = await cdp.send("DOM.getDocument", { depth: 0 });
      const { nodeId } = await cdp.send("DOM.querySelector", { nodeId: root.nodeId, selector: "[data-font-probe]" });
      const { fonts } = await cdp.send("CSS.getPlatformFontsForNode", { nodeId });
      await locator.evaluate((element) => element.removeAttribute("data-font-probe"));
      // A variable font may name itself after its default instance ("Noto Sans JP Thin").
      const family = (name) => name.replace(/ (Thin|ExtraLight|Light|Regular|Medium|SemiBold|Bold|Black)$/, "");
      return fonts
        .map(
          ({ familyName, isCustomFont, glyphCount }) =>
            `${family(familyName)}${isCustomFont ? "" : " (machine)"}: ${glyphCount}`,
        )
        .sort();
    };
    const cases = [
      ["the pin and a drawing number", page.getByText("📌 A-101"), ["JetBrains Mono: 6", "Noto Emoji: 1"]],
      ["a Japanese badge", page.getByText("未読み取り"), ["Noto Sans JP: 5"]],
      ["Japanese and Latin text", page.getByText("p.2 | set.pdf"), ["Noto Sans JP: 13"]],
    ];
    for (const [name, locator, expected] of cases) {
      const fonts = await eventually(
        () => fontsOf(locator),
        (found) => JSON.stringify(found) === JSON.stringify(expected),
      );
      assert.deepEqual(fonts, expected, name);
    }

    // The about dialog's licence list names the font packages with their licence texts.
    await page.getByRole("button", { name: "このアプリについて" }).click();
    await page.getByRole("button", { name: "ライセンス全文を表示" }).click();
    for (const name of [
      "@fontsource-variable/noto-sans-jp",
      "@fontsource-variable/jetbrains-mono",
      "@fontsource/noto-emoji",
    ]) {
      // Found by its heading: matching the text of every card means reading hundreds of licences.
      const heading = page.getByRole("heading", {
        level: 4,
        name: new RegExp(`^${name.replace(/[/-]/g, "\\$&")}@\\d`),
      });
      await heading.waitFor({ timeout: 30_000 });
      assert.equal(await heading.count(), 1, name);
      const card = page.getByTestId("license-card").filter({ has: heading });
      assert.match(await card.innerText(), /OFL-1\.1[\s\S]*SIL OPEN FONT LICENSE/i, name);
    }
  });

  it("the region editor keeps its preview at 45 % of the tab's height with five rules, down to the smallest window", async () => {
    const { page, api } = session;
    const rules = ["A", "S", "M", "E", "C"].map((prefix) => sortRule(prefix, `${prefix}系`));
    const settings = await api("/ipc/get_sort_config", {});
    await api("/ipc/save_sort_config", { config: { ...settings, sort_rules: rules } });
    await openSet();
    await page.getByRole("button", { name: "設定", exact: true }).click();
    await regionCanvasPoint(page);
    assert.equal(await page.getByTestId("sort-rule-row").count(), 5);

    for (const [width, height] of [
      [1200, 800],
      [900, 600],
    ]) {
      await page.setViewportSize({ width, height });
      await page.waitForTimeout(200); // the preview redraws 50 ms after a change
      const boxes = await page.getByTestId("region-canvas").evaluate((canvas) => {
        const box = (element) => element.getBoundingClientRect();
        // The tab holds the preview's area and the editor, one above the other.
        const tab = canvas.closest("[role=tabpanel] > div");
        const [area, editor] = tab.children;
        return {
          tab: box(tab),
          area: box(area),
          editor: box(editor),
          canvas: box(canvas),
          frame: { width: canvas.parentElement.clientWidth, height: canvas.parentElement.clientHeight },
        };
      });
      const at = `${width} x ${height}: ${JSON.stringify(boxes)}`;
      assert.ok(boxes.area.height >= 0.45 * boxes.tab.height - 1, at);
      // The sheet is fitted into its frame, which takes most of the preview.
      assert.ok(boxes.canvas.height >= 0.6 * boxes.area.height, at);
      assert.ok(
        Math.abs(boxes.canvas.height - boxes.frame.height) <= 2 ||
          Math.abs(boxes.canvas.width - boxes.frame.width) <= 2,
        at,
      );
      // The editor takes the rest of the tab and scrolls; the last rule can be reached.
      assert.ok(boxes.editor.bottom <= boxes.tab.bottom + 1, at);
      const last = page.getByTestId("sort-rule-row").last();
      await last.scrollIntoViewIfNeeded();
      assert.equal(await last.isVisible(), true, at);
    }
  });
});
