// Answering the user in a large set's grid (Debian's Chromium against mervane-testhost, 1600 x 1000):
// from the input's own time stamp to the frame that shows the answer, for a click on a card (its
// selection ring), a double click on a caption (the edit field), a view switch (the other view's
// images in view painted) and back, a zoom step, and the toolbar's close button (the unsaved-changes
// dialog); and how many of the page's components rendered for the click. With
// MERVANE_BENCH_PROFILE=1 the page's thread is profiled over the interactions and the functions that
// took most of it are listed. MERVANE_PAGE names a `dist` folder of another build of
// the page, served in place of the embedded one; with MERVANE_PAGE_BEFORE naming a second one, each
// run measures both pages, one after the other, the first in turn.
//
//   MERVANE_TESTHOST=build/mervane-testhost node bench/page_grid_bench.mjs [sheets] [rounds] [runs]
import { loadavg } from "node:os";
import { basename } from "node:path";
import { acceptTerms, openSession } from "../frontend/e2e/harness.mjs";
import { INSTALL_PROBE, RENDER_COUNTER, SHOWN_SINCE_INPUT, inPage } from "./pageProbe.mjs";
import { a1Set } from "./benchSets.mjs";
import { servePage } from "./servePage.mjs";

const sheets = Number(process.argv[2] ?? 300);
const rounds = Number(process.argv[3] ?? 5);
const runs = Number(process.argv[4] ?? 1);
const file = a1Set(sheets);
const load = () =>
  loadavg()
    .map((value) => value.toFixed(1))
    .join(" ");
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const LIMIT = 120_000;
/** Resets the render count once a tenth of a second has passed without a commit. */
const SETTLED = async () => {
  for (let before = -1; window.__renders.count() !== before;) {
    before = window.__renders.count();
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  window.__renders.reset();
};

const pages = [["this page", process.env.MERVANE_PAGE]];
if (process.env.MERVANE_PAGE_BEFORE) pages.unshift(["before", process.env.MERVANE_PAGE_BEFORE]);
const times = {};

async function measure(label, dist) {
  const session = await openSession({ browser: { viewport: { width: 1600, height: 1000 } } });
  const { page } = session;
  const note = (what, ms, unit = "ms") => {
    ((times[label] ??= {})[what] ??= []).push(ms);
    console.log(`${label}: ${what}: ${ms.toFixed(0)} ${unit}`);
  };
  const shown = (selector, images = false) => inPage(page, SHOWN_SINCE_INPUT, [selector, images, LIMIT]);
  try {
    if (dist) await servePage(page, dist);
    await page.addInitScript(RENDER_COUNTER);
    await session.open();
    await acceptTerms(page);
    console.log(`load average before the load: ${load()}`);
    await session.emit("file-drop", { paths: [file], position: { x: 10, y: 10 } });
    await page.locator("[data-sonner-toast]", { hasText: "を読み込みました" }).first().waitFor({ timeout: 3_600_000 });
    await inPage(page, INSTALL_PROBE);
    await page.mouse.move(5, 500);
    await shown("[data-page-id]", true);
    console.log(`load average after the load: ${load()}`);

    const cdp = process.env.MERVANE_BENCH_PROFILE === "1" ? await page.context().newCDPSession(page) : null;
    if (cdp) {
      await cdp.send("Profiler.enable");
      await cdp.send("Profiler.setSamplingInterval", { interval: 500 });
      await cdp.send("Profiler.start");
    }
    const card = (n) => page.locator("[data-page-id]").nth(n);
    for (let round = 0; round < rounds; round++) {
      const target = card(round % 2 === 0 ? 3 : 10);
      const id = await target.getAttribute("data-page-id");
      // The count starts once the commits of the round before (the undo) are done.
      await page.evaluate(SETTLED);
      await target.locator("img").click();
      note("click to selection ring", await shown(`[data-page-id="${id}"][data-selected]`));
      note("components rendered for the click", await page.evaluate(() => window.__renders.count()), "");

      await target.getByText(/^未読み取り$|^📌/).dblclick();
      note("double click to edit field", await shown("[data-page-id] input"));
      await page.keyboard.press("Escape");

      await page.getByRole("button", { name: "テーブル表示" }).click();
      note("grid to table, images painted", await shown("[data-testid=page-table]", true));
      await page.getByRole("button", { name: "グリッド表示" }).click();
      note("table to grid, images painted", await shown("[data-testid=page-grid]", true));

      await page.getByRole("button", { name: round % 2 === 0 ? "拡大" : "縮小" }).click();
      note("zoom step, images painted", await shown("[data-testid=page-grid]", true));

      await card(0).locator('button[aria-label="90° 回転"]').click({ force: true });
      await page.getByRole("button", { name: "閉じる", exact: true }).first().click();
      note("close to unsaved-changes dialog", await shown("[role=alertdialog], [role=dialog]"));
      await page.getByRole("button", { name: "戻る" }).click();
      await page.keyboard.press("Control+z");
    }
    if (cdp) {
      const { profile } = await cdp.send("Profiler.stop");
      const byId = new Map(profile.nodes.map((node) => [node.id, node]));
      const parentOf = new Map(profile.nodes.flatMap((node) => (node.children ?? []).map((child) => [child, node])));
      const where = ({ functionName, url, lineNumber }) =>
        `${functionName || "(anonymous)"} ${basename(url)}:${lineNumber + 1}`;
      const self = new Map();
      const interval = (profile.endTime - profile.startTime) / profile.samples.length / 1000;
      for (const id of profile.samples) {
        // The browser's own functions (layout behind getBoundingClientRect, say) count for the page's
        // function that called them.
        let node = byId.get(id);
        let key = node.callFrame.url ? where(node.callFrame) : node.callFrame.functionName;
        for (let caller = parentOf.get(node.id); !node.callFrame.url && caller; caller = parentOf.get(caller.id)) {
          if (caller.callFrame.url) {
            key = `${node.callFrame.functionName} from ${where(caller.callFrame)}`;
            break;
          }
          node = caller;
        }
        self.set(key, (self.get(key) ?? 0) + interval);
      }
      const total = (profile.endTime - profile.startTime) / 1000;
      console.log(`page thread over the interactions, ${total.toFixed(0)} ms in all; most self time:`);
      for (const [key, ms] of [...self].sort((a, b) => b[1] - a[1]).slice(0, 15)) {
        console.log(`  ${ms.toFixed(0).padStart(7)} ms  ${key}`);
      }
    }
  } finally {
    await session.close();
  }
}

for (let run = 0; run < runs; run++) {
  for (const [label, dist] of run % 2 === 0 ? pages : pages.toReversed()) await measure(label, dist);
}
console.log(`${sheets} sheets, ${rounds} rounds, ${runs} runs, load average at the end ${load()}; medians (longest):`);
for (const [label, byWhat] of Object.entries(times)) {
  for (const [what, values] of Object.entries(byWhat)) {
    const unit = what.startsWith("components") ? "" : " ms";
    console.log(`  ${label}: ${what}: ${median(values).toFixed(0)}${unit} (${Math.max(...values).toFixed(0)}${unit})`);
  }
}
