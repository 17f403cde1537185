// Stepping through the preview of a large drawing set (about 200 MB of A1 vector sheets) in the
// page: from each press of the right arrow until the next page shows at high resolution, and the
// browser's peak memory over ten steps. With MERVANE_PAGE_BEFORE naming another build of the page
// (a `dist` folder), the same run measures that page too, served in place of the embedded one.
//
//   MERVANE_TESTHOST=build/mervane-testhost [MERVANE_PAGE_BEFORE=/path/to/dist] \
//     node bench/page_preview_bench.mjs [pages] [segments per page] [steps]
import { existsSync, mkdirSync, statSync } from "node:fs";
import { join } from "node:path";
import { acceptTerms, openSession } from "../frontend/e2e/harness.mjs";
import { SHEETS, writeDrawingSet } from "../frontend/e2e/drawingSet.mjs";
import { browserMemoryKb } from "./browserMemory.mjs";
import { servePage } from "./servePage.mjs";

const pages = Number(process.argv[2] ?? 60);
const segments = Number(process.argv[3] ?? 60_000);
const steps = Number(process.argv[4] ?? 10);
const dataDir = join(process.cwd(), "build", "bench-data");
mkdirSync(dataDir, { recursive: true });
const file = join(dataDir, `a1-set-${pages}x${segments}.pdf`);
if (!existsSync(file)) writeDrawingSet(file, { pages, size: SHEETS.A1, lines: 40, segments });
console.log(`${file}: ${pages} A1 sheets, ${(statSync(file).size / 1e6).toFixed(1)} MB`);

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

async function measure(label, dist) {
  const session = await openSession();
  const { page } = session;
  try {
    if (dist) await servePage(page, dist);
    let reads = 0;
    page.on("request", (request) => {
      if (new URL(request.url()).pathname === "/ipc/read_pdf_base64") reads++;
    });
    await session.open();
    await acceptTerms(page);
    await session.emit("file-drop", { paths: [file], position: { x: 10, y: 10 } });
    await page.locator("[data-sonner-toast]", { hasText: "を読み込みました" }).first().waitFor({ timeout: 1_800_000 });
    const loadReads = reads;

    const shown = (number) =>
      page.waitForFunction(
        (alt) => {
          // The preview shows the card's thumbnail until the high-resolution render is there.
          const img = document.querySelector('[aria-label="QuickLook"] img');
          const card = document.querySelector(`[data-testid=page-area] img[alt="${alt}"]`);
          return img?.alt === alt && img.src !== card?.src && img.complete && img.naturalWidth > 0;
        },
        `ページ ${number}`,
        { timeout: 600_000, polling: 20 },
      );
    // The cards of a large set take a while to show their images on a busy machine.
    await page.locator('[data-testid=page-area] img[alt="ページ 1"]').first().click({ timeout: 600_000 });
    await page.keyboard.press("Space");
    await shown(1);

    let peakKb = browserMemoryKb(session.profile);
    const sampler = setInterval(() => (peakKb = Math.max(peakKb, browserMemoryKb(session.profile))), 100);
    const times = [];
    for (let number = 2; number <= steps + 1; number++) {
      const start = performance.now();
      await page.keyboard.press("ArrowRight");
      await shown(number);
      times.push(performance.now() - start);
    }
    clearInterval(sampler);
    console.log(
      `${label}: step to the next page's high-resolution render median ${median(times).toFixed(0)} ms, ` +
        `max ${Math.max(...times).toFixed(0)} ms; browser peak ${(peakKb / 1024).toFixed(0)} MB PSS over ${steps} steps; ` +
        `read_pdf_base64 calls: ${loadReads} for the load, ${reads - loadReads} while previewing`,
    );
  } finally {
    await session.close();
  }
}

if (process.env.MERVANE_PAGE_BEFORE) await measure("before", process.env.MERVANE_PAGE_BEFORE);
await measure("this page", null);
