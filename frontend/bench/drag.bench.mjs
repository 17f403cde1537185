// Frames per second while a card is dragged across a 500-page grid: chromium against the test
// host, real pointer moves at about 60 per second, frames counted with requestAnimationFrame.
//   cmake --build build --target mervane-testhost
//   cd frontend && MERVANE_TESTHOST=$PWD/../build/mervane-testhost node bench/drag.bench.mjs [pages]
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { SHEETS, writeDrawingSet } from "../e2e/drawingSet.mjs";
import { acceptTerms, openSession } from "../e2e/harness.mjs";

const pageCount = Number(process.argv[2] ?? 500);
const MOVES = 240;
const dir = mkdtempSync(join(tmpdir(), "mervane-drag-bench-"));
const set = writeDrawingSet(join(dir, "big.pdf"), { pages: pageCount, size: SHEETS.A4, lines: 4 });
const session = await openSession({ browser: { viewport: { width: 1400, height: 900 } } });
const { page } = session;
const center = async (locator) => {
  const box = await locator.boundingBox();
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
};

try {
  await session.open();
  await acceptTerms(page);
  const started = Date.now();
  await session.emit("file-drop", { paths: [set], position: { x: 10, y: 10 } });
  await page.locator("[data-sonner-toast]", { hasText: `（${pageCount}ページ）` }).waitFor({ timeout: 20 * 60_000 });
  console.log(`${pageCount} pages loaded in ${((Date.now() - started) / 1000).toFixed(1)} s`);

  const grid = page.getByTestId("page-area");
  const box = await grid.boundingBox();
  const from = await center(page.locator("[data-page-id] img").first());
  await page.evaluate(() => {
    const stamps = [];
    window.__frames = stamps;
    const tick = (time) => {
      stamps.push(time);
      if (!window.__stopFrames) requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  });

  // Across the visible cards and down into the lower edge, where the page area scrolls by itself.
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  const t0 = Date.now();
  for (let i = 1; i <= MOVES; i++) {
    const t = i / MOVES;
    const x = box.x + 40 + (box.width - 80) * ((t * 3) % 1);
    const y = box.y + 40 + (box.height - 60) * Math.min(1, t * 1.2);
    await page.mouse.move(x, y);
    const due = t0 + i * 16.7;
    const wait = due - Date.now();
    if (wait > 0) await page.waitForTimeout(wait);
  }
  const scrolled = await grid.evaluate((element) => element.scrollTop);
  await page.mouse.up();
  const stamps = await page.evaluate(() => {
    window.__stopFrames = true;
    return window.__frames;
  });

  const frames = stamps;
  const gaps = frames
    .slice(1)
    .map((time, i) => time - (frames[i] ?? time))
    .sort((a, b) => a - b);
  const seconds = ((frames.at(-1) ?? 0) - (frames[0] ?? 0)) / 1000;
  const quantile = (q) => gaps[Math.min(gaps.length - 1, Math.floor(q * gaps.length))]?.toFixed(1);
  console.log(
    `drag over ${pageCount} pages: ${(gaps.length / seconds).toFixed(1)} frames/s over ${seconds.toFixed(1)} s;` +
      ` frame time median ${quantile(0.5)} ms, 95th percentile ${quantile(0.95)} ms, longest ${quantile(1)} ms;` +
      ` page area scrolled ${Math.round(scrolled)} px`,
  );
  if (session.consoleErrors.length > 0) console.log("page errors:", session.consoleErrors);
} finally {
  await session.close();
  rmSync(dir, { recursive: true, force: true });
}
