// What the page draws of a sheet with soft-masked images, a luminosity soft mask, blend modes,
// patterns and a JPEG 2000 image, compared tile by tile with poppler's render of the same sheet:
// the thumbnail, the preview's high-resolution render and the OCR crop each take their own road.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import { SHEET_SIZE, TILES, writeEffectSheet } from "./effectSheet.mjs";
import { acceptTerms, openFromArgs, openSession, serveTestModule } from "./harness.mjs";

let dir;
let sheet;
before(() => {
  dir = mkdtempSync(join(tmpdir(), "mervane-rendering-"));
  sheet = writeEffectSheet(dir);
});
after(() => rmSync(dir, { recursive: true, force: true }));

/**
 * Poppler's render of the sheet at `scale` (72 dpi is scale 1) as a PNG data URL, in whole pixels
 * cut down as the page's canvases are (poppler rounds up).
 */
function reference(scale) {
  const base = join(dir, `poppler-${scale}`);
  const [width, height] = SHEET_SIZE.map((side) => String(Math.floor(side * scale)));
  execFileSync("pdftoppm", ["-png", "-singlefile", "-scale-to-x", width, "-scale-to-y", height, sheet, base]);
  return `data:image/png;base64,${readFileSync(`${base}.png`).toString("base64")}`;
}

describe("rendering", () => {
  it("thumbnail, preview and OCR crop draw masks, blend modes, patterns and JPEG 2000 images as poppler does", async () => {
    const session = await openSession();
    try {
      const { page } = session;
      await serveTestModule(page, "pageRenders");
      await session.open();
      await acceptTerms(page);
      await openFromArgs(session, sheet, (timeout) =>
        page.getByText("effects.pdf を読み込みました（1ページ）").waitFor({ timeout }),
      );

      const thumbnail = await page.locator('img[alt="ページ 1"]').evaluate(async (img) => {
        await img.decode();
        const canvas = document.createElement("canvas");
        canvas.width = img.naturalWidth;
        canvas.height = img.naturalHeight;
        canvas.getContext("2d").drawImage(img, 0, 0);
        return canvas.toDataURL("image/png");
      });
      const { preview, crop } = await page.evaluate(
        async (path) => (await import("/__e2e/pageRenders.js")).pageRenders(path),
        sheet,
      );
      const roads = [
        // Thumbnails are at scale 1.5 with their longer side at most 800 pixels.
        ["thumbnail", thumbnail, Math.min(1.5, 800 / Math.max(...SHEET_SIZE))],
        ["preview", preview, 2],
        ["OCR crop", crop, 1],
      ];
      for (const [road, image, scale] of roads) {
        const result = await page.evaluate(
          async ([url, referenceUrl]) => (await import("/__e2e/pageRenders.js")).compareTiles(url, referenceUrl, 3, 2),
          [image, reference(scale)],
        );
        assert.ok(result.tiles, `${road}: sizes ${JSON.stringify(result.size)} for ${SHEET_SIZE} at ${scale}`);
        result.tiles.forEach(({ mean, far }, i) => {
          const at = `${road}, ${TILES[i]}: mean difference ${mean.toFixed(2)}, ${(100 * far).toFixed(2)} % far off`;
          // Anti-aliased edges and JPEG thumbnails differ a little; a lost mask or effect differs
          // over most of the tile.
          assert.ok(mean < 8 && far < 0.05, at);
        });
      }
      assert.deepEqual(session.consoleErrors, []);
    } finally {
      await session.close();
    }
  });
});
