// Opening a large drawing set in the page: A1 sheets of vector drawing, dropped on the page (Debian's
// Chromium against mervane-testhost, 1600 x 1000), timed from the drop until the cards in view show
// their images (the first screenful) and until every thumbnail shows; in the same run poppler's
// `pdftoppm -scale-to 1600 -jpeg` makes the same thumbnails with one process per processor core, each
// over its own range of pages; and the memory of the browser's processes once the set is shown.
// The page and pdftoppm take turns, the page first in odd runs, pdftoppm first in even ones.
// MERVANE_PAGE names a `dist` folder of another build of the page, served in place of the embedded one.
//
//   MERVANE_TESTHOST=build/mervane-testhost node bench/page_open_bench.mjs [pages] [runs]
import { availableParallelism, loadavg } from "node:os";
import { acceptTerms, openSession } from "../frontend/e2e/harness.mjs";
import { a1Set, pdftoppmPerCore } from "./benchSets.mjs";
import { browserMemoryKb } from "./browserMemory.mjs";
import { servePage } from "./servePage.mjs";

const pages = Number(process.argv[2] ?? 150);
const runs = Number(process.argv[3] ?? 2);
const file = a1Set(pages);
const cores = availableParallelism();
const load = () =>
  loadavg()
    .map((value) => value.toFixed(1))
    .join(" ");

async function openInPage() {
  const session = await openSession({ browser: { viewport: { width: 1600, height: 1000 } } });
  const { page } = session;
  try {
    if (process.env.MERVANE_PAGE) await servePage(page, process.env.MERVANE_PAGE);
    await session.open();
    await acceptTerms(page);
    await page.mouse.move(5, 500);
    const start = Date.now();
    await session.emit("file-drop", { paths: [file], position: { x: 10, y: 10 } });
    let firstScreenMs = null;
    let peakKb = 0;
    for (;;) {
      const { inView, loaded } = await page.evaluate(() => {
        const images = [...document.querySelectorAll('[data-testid=page-area] img[alt^="ページ "]')];
        const done = (img) => img && img.complete && img.naturalWidth > 0;
        // Cards in view, with their image or still without one.
        const cards = [...document.querySelectorAll("[data-testid=page-area] [data-page-id]")].filter((card) => {
          const r = card.getBoundingClientRect();
          return r.width > 0 && r.bottom > 0 && r.top < innerHeight;
        });
        const inView = cards.length > 0 && cards.every((card) => done(card.querySelector('img[alt^="ページ "]')));
        return { inView, loaded: images.filter(done).length };
      });
      const now = Date.now() - start;
      peakKb = Math.max(peakKb, browserMemoryKb(session.profile));
      if (inView && firstScreenMs === null) firstScreenMs = now;
      if (loaded === pages) break;
      if (now > Math.max(600_000, pages * 10_000)) throw new Error(`${loaded} of ${pages} thumbnails after ${now} ms`);
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
    const ms = Date.now() - start;
    await page.waitForTimeout(1000);
    return { ms, firstScreenMs, memoryKb: browserMemoryKb(session.profile), peakKb };
  } finally {
    await session.close();
  }
}

const mb = (kb) => `${(kb / 1024).toFixed(0)} MB`;
for (let run = 0; run < runs; run++) {
  const before = load();
  let page;
  let poppler;
  if (run % 2 === 0) {
    page = await openInPage();
    poppler = await pdftoppmPerCore(file, pages);
  } else {
    poppler = await pdftoppmPerCore(file, pages);
    page = await openInPage();
  }
  console.log(
    `run ${run + 1} (load average ${before} before, ${load()} after): first screenful ${page.firstScreenMs} ms, ` +
      `every thumbnail ${page.ms} ms; pdftoppm -scale-to 1600 -jpeg in ${cores} processes ${poppler} ms; ` +
      `ratio ${(page.ms / poppler).toFixed(2)}; browser ${mb(page.memoryKb)} PSS after the load, peak ${mb(page.peakKb)}`,
  );
}
