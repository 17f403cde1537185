// Opening a large drawing set in the page: 150 A1 sheets of vector drawing, dropped on the page
// (Debian's Chromium against mervane-testhost), timed from the drop until every thumbnail shows;
// poppler's pdftoppm at the same scale (108 dpi = 1.5) over the same file in the same run; and the
// memory of the browser's processes once the set is shown.
//
//   MERVANE_TESTHOST=build/mervane-testhost node bench/page_open_bench.mjs [pages] [runs]
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { acceptTerms, openSession } from "../frontend/e2e/harness.mjs";
import { browserMemoryKb } from "./browserMemory.mjs";
import { SHEETS, writeDrawingSet } from "../frontend/e2e/drawingSet.mjs";

const pages = Number(process.argv[2] ?? 150);
const runs = Number(process.argv[3] ?? 3);
const dataDir = join(process.cwd(), "build", "bench-data");
mkdirSync(dataDir, { recursive: true });
const file = join(dataDir, `a1-set-${pages}.pdf`);
if (!existsSync(file)) {
  const rotated = Array.from({ length: pages }, (_, i) => i + 1).filter((n) => n % 7 === 0);
  writeDrawingSet(file, { pages, size: SHEETS.A1, rotated, lines: 40, segments: 5000 });
}
console.log(`${file}: ${pages} A1 sheets, ${(statSync(file).size / 1e6).toFixed(1)} MB`);

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

async function openInPage() {
  const session = await openSession();
  try {
    await session.open();
    await acceptTerms(session.page);
    const start = Date.now();
    await session.emit("file-drop", { paths: [file], position: { x: 10, y: 10 } });
    await session.page.waitForFunction(
      (count) => {
        const images = [...document.querySelectorAll('img[alt^="ページ "]')];
        return images.length === count && images.every((img) => img.complete && img.naturalWidth > 0);
      },
      pages,
      { timeout: Math.max(600_000, pages * 10_000), polling: 100 },
    );
    const ms = Date.now() - start;
    await session.page.waitForTimeout(1000);
    const memoryKb = browserMemoryKb(session.profile);
    return { ms, memoryKb };
  } finally {
    await session.close();
  }
}

function pdftoppm() {
  const out = mkdtempSync(join(tmpdir(), "mervane-pdftoppm-"));
  const start = Date.now();
  execFileSync("pdftoppm", ["-r", "108", "-png", file, join(out, "p")]);
  const ms = Date.now() - start;
  rmSync(out, { recursive: true, force: true });
  return ms;
}

const page = [];
const poppler = [];
for (let run = 0; run < runs; run++) {
  const result = await openInPage();
  page.push(result);
  poppler.push(pdftoppm());
  console.log(
    `run ${run + 1}: page ${result.ms} ms (browser ${(result.memoryKb / 1024).toFixed(0)} MB PSS), pdftoppm -r 108 ${poppler.at(-1)} ms`,
  );
}
const pageMs = median(page.map((r) => r.ms));
const popplerMs = median(poppler);
console.log(
  `median: page ${pageMs} ms, pdftoppm ${popplerMs} ms, ratio ${(pageMs / popplerMs).toFixed(2)}; ` +
    `browser memory after the load ${(median(page.map((r) => r.memoryKb)) / 1024).toFixed(0)} MB`,
);
