// Stepping through the preview of a drawing set of A1 vector sheets in the page: from Space and from
// each press of the right arrow until the page's thumbnail shows and until it shows at high
// resolution, and the browser's peak memory over ten steps. With MERVANE_PAGE_BEFORE naming another build of the page
// (a `dist` folder), the same run measures that page too, served in place of the embedded one.
//
//   MERVANE_TESTHOST=build/mervane-testhost [MERVANE_PAGE_BEFORE=/path/to/dist] \
//     node bench/page_preview_bench.mjs [pages] [segments per page] [steps]
import { existsSync, mkdirSync, statSync } from "node:fs";
import { loadavg } from "node:os";
import { join } from "node:path";
import { acceptTerms, openSession } from "../frontend/e2e/harness.mjs";
import { SHEETS, writeDrawingSet } from "../frontend/e2e/drawingSet.mjs";
import { browserMemoryKb } from "./browserMemory.mjs";
import { INSTALL_PROBE, SHOWN_SINCE_INPUT, inPage } from "./pageProbe.mjs";
import { servePage } from "./servePage.mjs";

const pages = Number(process.argv[2] ?? 30);
const segments = Number(process.argv[3] ?? 5000);
const stepCount = Number(process.argv[4] ?? 10);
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
      if (new URL(request.url()).pathname === "/ipc/read_pdf_bytes") reads++;
    });
    await session.open();
    await acceptTerms(page);
    await session.emit("file-drop", { paths: [file], position: { x: 10, y: 10 } });
    await page.locator("[data-sonner-toast]", { hasText: "を読み込みました" }).first().waitFor({ timeout: 1_800_000 });
    const loadReads = reads;

    /** From the last key press until page `number` shows as its card's thumbnail, then drawn at high resolution. */
    const shown = async (number) => {
      const card = await page
        .locator(`[data-testid=page-area] img[alt="ページ ${number}"]`)
        .first()
        .getAttribute("src");
      const thumbnail = `[aria-label="QuickLook"] img[src="${card}"]`;
      const drawing = `[aria-label="QuickLook"] img[alt="ページ ${number}"]:not([src="${card}"])`;
      return {
        thumbnail: await inPage(page, SHOWN_SINCE_INPUT, [thumbnail, thumbnail, 600_000]),
        drawing: await inPage(page, SHOWN_SINCE_INPUT, [drawing, drawing, 600_000]),
      };
    };
    await inPage(page, INSTALL_PROBE);
    // The cards of a large set take a while to show their images on a busy machine.
    await page.locator('[data-testid=page-area] img[alt="ページ 1"]').first().click({ timeout: 600_000 });
    await page.waitForTimeout(1000);
    await page.keyboard.press("Space");
    const opened = await shown(1);

    let peakKb = browserMemoryKb(session.profile);
    const sampler = setInterval(() => (peakKb = Math.max(peakKb, browserMemoryKb(session.profile))), 100);
    const steps = [];
    for (let number = 2; number <= stepCount + 1; number++) {
      await page.keyboard.press("ArrowRight");
      steps.push(await shown(number));
    }
    clearInterval(sampler);
    const ms = (values) => `median ${median(values).toFixed(0)} ms, longest ${Math.max(...values).toFixed(0)} ms`;
    console.log(
      `${label}: Space to thumbnail ${opened.thumbnail.toFixed(0)} ms, to drawing ${opened.drawing.toFixed(0)} ms; ` +
        `arrow to thumbnail ${ms(steps.map((s) => s.thumbnail))}, to drawing ${ms(steps.map((s) => s.drawing))}; ` +
        `browser peak ${(peakKb / 1024).toFixed(0)} MB PSS over ${stepCount} steps; ` +
        `read_pdf_bytes calls: ${loadReads} for the load, ${reads - loadReads} while previewing; load average ${loadavg()[0].toFixed(1)}`,
    );
  } finally {
    await session.close();
  }
}

if (process.env.MERVANE_PAGE_BEFORE) await measure("before", process.env.MERVANE_PAGE_BEFORE);
await measure("this page", null);
