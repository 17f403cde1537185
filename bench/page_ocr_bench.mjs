// The full OCR run in the page over a generated set of A1 sheets (drawing numbers in the title
// block, every seventh sheet stored turned): from the click on "OCR実行" until "OCR完了", split into
// the page's share (rendering the crops of the number cell and encoding them, until the batch
// request leaves) and the native batch (`run_ocr_batch`, the request's own duration); then the
// same crops, taken from the page's request, posted straight to the test host's
// `/ipc/run_ocr_batch`: the native batch alone, without the page.
//
// The host loads the OCR models on its first recognition, so the page runs twice: the first run's
// batch includes that load, the second's does not.
//
//   MERVANE_TESTHOST=build/mervane-testhost node bench/page_ocr_bench.mjs [sheets] [page runs] [direct runs]
import { existsSync, mkdirSync, readFileSync, statSync } from "node:fs";
import { join } from "node:path";
import { acceptTerms, openSession } from "../frontend/e2e/harness.mjs";
import { NUMBER_REGION, sortRule, writeDrawingSet } from "../frontend/e2e/ocrDrawingSet.mjs";

const sheets = Number(process.argv[2] ?? 150);
const pageRuns = Number(process.argv[3] ?? 2);
const directRuns = Number(process.argv[4] ?? 3);
const dataDir = join(process.cwd(), "build", "bench-data");
mkdirSync(dataDir, { recursive: true });
const file = join(dataDir, `a1-ocr-set-${sheets}.pdf`);
const PREFIXES = ["A", "S", "M", "E"];
if (!existsSync(file)) {
  const numbered = Array.from({ length: sheets }, (_, i) => ({
    number: `${PREFIXES[i % PREFIXES.length]}-${String(101 + Math.floor(i / PREFIXES.length)).padStart(3, "0")}`,
    turned: (i + 1) % 7 === 0,
  }));
  writeDrawingSet(file, numbered);
}
console.log(`${file}: ${sheets} A1 sheets, ${(statSync(file).size / 1e6).toFixed(1)} MB`);

const RULES = PREFIXES.map((prefix) => sortRule(prefix, prefix));
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const seconds = (ms) => `${(ms / 1000).toFixed(1)} s`;

const loadAverage = () => readFileSync("/proc/loadavg", "utf8").split(" ").slice(0, 3).join(" ");

/** Width and height of a PNG image in Base64, read from its header. */
function pngSize(base64) {
  const header = Buffer.from(base64.slice(0, 32), "base64");
  return [header.readUInt32BE(16), header.readUInt32BE(20)];
}

const session = await openSession();
const { page, api } = session;
try {
  await api("/ipc/save_sort_config", { config: { sort_rules: RULES, ocr_region: NUMBER_REGION } });
  await session.open();
  await acceptTerms(page);
  const loadStart = Date.now();
  await session.emit("open-file-from-args", file);
  await page
    .getByText(`a1-ocr-set-${sheets}.pdf を読み込みました（${sheets}ページ）`)
    .waitFor({ timeout: Math.max(600_000, sheets * 20_000) });
  console.log(`set opened in the page in ${seconds(Date.now() - loadStart)}`);

  // The batch requests' bodies, for posting the same crops straight to the host.
  const bodies = [];
  page.on("request", (request) => {
    if (new URL(request.url()).pathname === "/ipc/run_ocr_batch") bodies.push(request.postData());
  });
  // The click and the batch requests by the page's own clock (the events of a request with a body of
  // megabytes reach this script late): the click's time stamp and the requests' resource timing.
  const pageTimes = () =>
    page.evaluate(() => ({
      click: window.ocrBenchClick,
      batches: performance
        .getEntriesByType("resource")
        .filter((entry) => new URL(entry.name).pathname === "/ipc/run_ocr_batch")
        .map((entry) => ({ start: entry.startTime, end: entry.responseEnd })),
    }));

  const overlay = page.getByTestId("ocr-progress-overlay");
  const timeout = Math.max(600_000, sheets * 20_000);
  const pageShares = [];
  for (let run = 1; run <= pageRuns; run++) {
    bodies.length = 0;
    await page.evaluate(() => {
      performance.clearResourceTimings();
      performance.setResourceTimingBufferSize(10_000);
      addEventListener("click", (event) => (window.ocrBenchClick = event.timeStamp), { capture: true, once: true });
    });
    const start = Date.now();
    await page.getByRole("button", { name: "OCR実行" }).click();
    await overlay.waitFor({ timeout });
    await overlay.waitFor({ state: "detached", timeout });
    const total = Date.now() - start;
    const { click, batches } = await pageTimes();
    if (batches.length === 0 || batches.length !== bodies.length) throw new Error("batch requests not seen");
    const pageShare = batches[0].start - click;
    const native = batches.reduce((sum, batch) => sum + (batch.end - batch.start), 0);
    pageShares.push(pageShare);
    const crops = bodies.flatMap((body) => JSON.parse(body).imagesBase64);
    if (run === 1) {
      const sizes = crops.filter((crop) => crop !== "").map(pngSize);
      const bodyMb = bodies.reduce((sum, body) => sum + body.length, 0) / 1e6;
      const meanKb = (crops.reduce((sum, crop) => sum + crop.length, 0) / crops.length) * 1e-3;
      console.log(
        `crops: ${crops.length}, ${sizes[0]?.join(" x ")} px (median width ${median(sizes.map((size) => size[0]))}), ` +
          `PNG in Base64 ${meanKb.toFixed(1)} kB a crop, request bodies ${bodyMb.toFixed(1)} MB in ${batches.length} batch(es)`,
      );
    }
    console.log(
      `page run ${run}${run === 1 ? " (models loaded by this batch)" : ""}: total ${seconds(total)} = ` +
        `crops in the page ${seconds(pageShare)} (${(pageShare / crops.length).toFixed(0)} ms a crop) + ` +
        `run_ocr_batch ${seconds(native)} + the rest ${seconds(total - pageShare - native)} ` +
        `(load ${loadAverage()})`,
    );
  }

  // The same crops straight to the host, as many times as asked.
  const direct = [];
  for (let run = 0; run < directRuns; run++) {
    const at = Date.now();
    for (const body of bodies) await api("/ipc/run_ocr_batch", JSON.parse(body));
    direct.push(Date.now() - at);
  }
  const pageShare = pageShares.at(-1);
  console.log(
    `run_ocr_batch alone on the same crops: ${direct.map(seconds).join(", ")} (median ${seconds(median(direct))}); ` +
      `page share of the last run / native batch alone: ${(pageShare / median(direct)).toFixed(2)} (load ${loadAverage()})`,
  );
} finally {
  await session.close();
}
