// A large drawing set through the real window (mervane under Xvfb, driven by WebKitWebDriver): the
// time from asking for the program with the set as its argument until every thumbnail shows (the
// terms are accepted on the way, as on a new installation), the time of the full OCR run (one click
// until every number is read and the set sorted), the time of the overwrite (Ctrl+S until its
// toast), and the peak memory (VmHWM) of the application's process and of its web process; and
// poppler's pdftoppm making the same thumbnails (`-scale-to 1600 -jpeg`, one process per core over
// page ranges) in the same run. The OCR run and the overwrite are also split by the page's own
// clock into the commands it sends and the time between them; the overwrite's split also says when
// the list of the written file was in place, which may follow the toast. Before the OCR run the
// page's own crop code, bundled beside the page, makes the same crops while the page is idle ("crops
// alone"); after it the batch reads those crops alone, and both are compared with the run's crops
// and texts.
//
//   xvfb-run -a -s "-screen 0 1400x1000x24" node bench/window_journey_bench.mjs build/mervane [sheets]
//
// With MERVANE_BENCH_THUMBNAILS_ONLY=1 it stops once every thumbnail shows (no OCR, no overwrite);
// with MERVANE_BENCH_NO_PDFTOPPM=1 it leaves pdftoppm out.
import { existsSync, mkdirSync, readFileSync, rmSync, statSync } from "node:fs";
import { createRequire } from "node:module";
import { loadavg } from "node:os";
import { join, resolve } from "node:path";
import { DISCIPLINE_RULES, NUMBER_REGION, shuffledSheets, writeDrawingSet } from "../frontend/e2e/ocrDrawingSet.mjs";
import { KEY, descendants, startWindow, waitFor, windowHome } from "../frontend/e2e-window/driver.mjs";
import { pdftoppmPerCore } from "./benchSets.mjs";

const { build } = createRequire(join(import.meta.dirname, "../frontend/package.json"))("esbuild");

const app = resolve(process.argv[2] ?? "build/mervane");
const count = Number(process.argv[3] ?? 150);
/** Short strokes of drawing on every sheet, as the end-to-end journey draws them. */
const DETAIL = 2000;

const thumbnailsOnly = process.env.MERVANE_BENCH_THUMBNAILS_ONLY === "1";

const dataDir = join(process.cwd(), "build", "bench-data");
mkdirSync(dataDir, { recursive: true });
const file = join(dataDir, `journey-a1-${count}.pdf`);
if (!existsSync(file)) writeDrawingSet(file, shuffledSheets(count).sheets, { detail: DETAIL });
console.log(`${file}: ${count} A1 sheets, ${(statSync(file).size / 1e6).toFixed(1)} MB`);

/**
 * Resident size (kB) of the application and of its web process, found below the driver: the peak
 * (VmHWM) or, with `field` "VmRSS", the size now.
 */
function peakMemory(driverPid, field = "VmHWM") {
  const below = descendants(driverPid);
  const pattern = new RegExp(`^${field}:\\s+(\\d+)`, "m");
  const peak = (name) =>
    Math.max(
      0,
      ...below
        .filter((p) => p.name.startsWith(name))
        .map((p) => {
          try {
            return parseInt(pattern.exec(readFileSync(`/proc/${p.pid}/status`, "utf8"))[1]);
          } catch {
            return 0;
          }
        }),
    );
  return { appKb: peak("mervane"), webKb: peak("WebKitWebProces") };
}

/**
 * Installed in the page before the OCR run: times of clicks, key presses, toasts and every command
 * the page sends (from the request until its answer's headers), on the page's own clock, so that
 * the OCR run and the overwrite can be split into the native commands and what the page does
 * between them.
 */
const PROBE = `
  if (window.__benchProbe) return;
  const probe = (window.__benchProbe = { ipc: [], clicks: [], keys: [], toasts: [] });
  const plainFetch = window.fetch.bind(window);
  window.fetch = async (input, init) => {
    const url = String(input);
    if (!url.startsWith("/ipc/")) return plainFetch(input, init);
    const entry = { name: decodeURIComponent(url.slice(5)), start: performance.now() };
    probe.ipc.push(entry);
    const response = await plainFetch(input, init);
    entry.end = performance.now();
    // The OCR run's batch, request and answer, for the comparison with the crops made alone.
    if (entry.name === "run_ocr_batch" && !window.__benchRunBatch) {
      window.__benchRunBatch = { body: init.body, answer: await response.clone().json() };
    }
    return response;
  };
  // Spans of more than 100 ms in which the page's thread ran no timer: the thread was busy.
  probe.busy = [];
  let last = performance.now();
  setInterval(() => {
    const now = performance.now();
    if (now - last > 100) probe.busy.push([last, now]);
    last = now;
  }, 20);
  // Frames more than 50 ms apart: the page's thread, or the drawing of the frame, held them up.
  probe.frames = [];
  let lastFrame = performance.now();
  const frame = (now) => {
    if (now - lastFrame > 50) probe.frames.push([lastFrame, now]);
    lastFrame = now;
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
  // Changes of the document, counted per frame: a rebuilt grid shows as many at once.
  probe.mutations = [];
  new MutationObserver((records) => probe.mutations.push([performance.now(), records.length])).observe(document.body, {
    childList: true,
    subtree: true,
    attributes: true,
  });
  addEventListener("click", () => probe.clicks.push(performance.now()), true);
  addEventListener("keydown", () => probe.keys.push(performance.now()), true);
  new MutationObserver((records) => {
    for (const record of records) {
      for (const node of record.addedNodes) {
        const toast = node instanceof Element ? node.closest("[data-sonner-toast]") ?? node.querySelector("[data-sonner-toast]") : null;
        if (toast) probe.toasts.push({ t: performance.now(), text: toast.innerText });
      }
    }
  }).observe(document.body, { childList: true, subtree: true });
`;

/** The commands sent from `from` on, with the toast that ends the step (`toast`), as lines. */
function probeReport(probe, from, toast) {
  const end = probe.toasts.find((t) => t.t >= from && t.text.includes(toast))?.t ?? NaN;
  const calls = new Map();
  for (const call of probe.ipc.filter((c) => c.start >= from && c.start <= end)) {
    const entry = calls.get(call.name) ?? { count: 0, ms: 0, first: call.start - from, last: 0 };
    entry.count += 1;
    entry.ms += (call.end ?? end) - call.start;
    entry.last = (call.end ?? end) - from;
    calls.set(call.name, entry);
  }
  const busy = probe.busy.filter(([, to]) => to > from && to <= end + 100);
  const busyMs = busy.reduce((sum, [at, to]) => sum + to - Math.max(at, from), 0);
  const longest = [...busy].sort((a, b) => b[1] - b[0] - (a[1] - a[0])).slice(0, 5);
  const lines = [
    `  until the toast "${toast}": ${(end - from).toFixed(0)} ms on the page's clock`,
    `  page's thread busy (spans over 100 ms): ${busyMs.toFixed(0)} ms; longest: ${longest
      .map(([at, to]) => `${(at - from).toFixed(0)}-${(to - from).toFixed(0)} ms`)
      .join(", ")}`,
  ];
  for (const [name, c] of calls) {
    lines.push(
      `  ${name}: ${c.count} call(s), ${c.ms.toFixed(0)} ms in all, from ${c.first.toFixed(0)} ms to ${c.last.toFixed(0)} ms`,
    );
  }
  // The page's own marks of its steps, and the frames and document changes between them.
  for (const mark of probe.marks ?? []) {
    if (mark.t >= from) {
      lines.push(`  mark "${mark.name}" at ${(mark.t - from).toFixed(0)} ms${mark.t > end ? " (after the toast)" : ""}`);
    }
  }
  const late = (probe.frames ?? []).filter(([, to]) => to > from && to <= end + 100);
  lines.push(
    `  frames held up over 50 ms: ${late.length}, ${late.reduce((sum, [at, to]) => sum + to - at, 0).toFixed(0)} ms; ${late
      .map(([at, to]) => `${(at - from).toFixed(0)}-${(to - from).toFixed(0)}`)
      .join(", ")}`,
  );
  const changes = (probe.mutations ?? []).filter(([t]) => t >= from && t <= end);
  const biggest = [...changes].sort((a, b) => b[1] - a[1]).slice(0, 5);
  lines.push(
    `  document changes: ${changes.reduce((sum, [, n]) => sum + n, 0)} in ${changes.length} batches; largest at ${biggest
      .map(([t, n]) => `${(t - from).toFixed(0)} ms (${n})`)
      .join(", ")}`,
  );
  return { lines, totalMs: end - from, calls: Object.fromEntries(calls) };
}

/** The bundle of cropsAlone.mjs, run in the window as a script. */
async function cropsAloneScript() {
  const bundle = await build({
    entryPoints: [join(import.meta.dirname, "cropsAlone.mjs")],
    bundle: true,
    format: "iife",
    minify: true,
    write: false,
    logLevel: "silent",
  });
  return bundle.outputFiles[0].text;
}

/** Starts `call` (a script expression giving a promise) in the page and waits for its value. */
async function inPage(view, call, timeoutMs = 600_000) {
  await view.run(
    `window.__benchAnswer = null; Promise.resolve(${call}).then((value) => (window.__benchAnswer = { value }), (error) => (window.__benchAnswer = { error: String(error) }));`,
  );
  const answer = await waitFor(
    () => view.run("return window.__benchAnswer"),
    (value) => value !== null,
    call,
    timeoutMs,
  );
  if (answer.error) throw new Error(answer.error);
  return answer.value;
}

const load = () =>
  loadavg()
    .map((value) => value.toFixed(1))
    .join(" ");

const home = windowHome({ config: { sort_rules: DISCIPLINE_RULES, ocr_region: NUMBER_REGION } });
const loadBefore = load();
const asked = Date.now();
const view = await startWindow(app, [file], { home });
const result = {};
try {
  await view.acceptTerms(120_000);
  await waitFor(
    () => view.thumbnailsShown(),
    (n) => n === count,
    "every thumbnail",
    3_600_000,
  );
  result.openMs = Date.now() - asked;
  console.log(`start to every thumbnail: ${(result.openMs / 1000).toFixed(1)} s`);
  // The size after loading, once the page has settled: what the thumbnails keep, apart from the peak.
  await new Promise((resolve) => setTimeout(resolve, 3000));
  const loaded = peakMemory(view.driverPid, "VmRSS");
  result.webLoadedKb = loaded.webKb;
  const loadedPeak = peakMemory(view.driverPid);
  result.webLoadPeakKb = loadedPeak.webKb;
  console.log(
    `web process after loading: ${(loaded.webKb / 1024).toFixed(0)} MB resident, peak so far ${(loadedPeak.webKb / 1024).toFixed(0)} MB`,
  );
  if (!thumbnailsOnly) {
    await view.run(await cropsAloneScript());
    result.cropsAloneMs = await inPage(
      view,
      `window.__benchCropsAlone(${JSON.stringify(file)}, ${count}, ${JSON.stringify(NUMBER_REGION)})`,
    );
    console.log(`crops alone (the page's crop code while the page is idle): ${result.cropsAloneMs.toFixed(0)} ms`);
    // The first batch loads the models and sessions; the run's batch and the one timed alone find them.
    result.firstBatchMs = await inPage(view, "window.__benchBatchAlone()");
    console.log(`first batch of those crops (loads the models): ${result.firstBatchMs.toFixed(0)} ms`);
    await view.run(`(() => {${PROBE}})()`);
    const ocrStart = Date.now();
    await view.clickButton("OCR実行");
    await view.toastShown("OCR完了", 3_600_000);
    const numbers = await waitFor(
      () => view.cardNumbers(),
      (read) => read.every((n) => n !== null),
      "every drawing number",
    );
    result.ocrMs = Date.now() - ocrStart;
    console.log(`full OCR run: ${(result.ocrMs / 1000).toFixed(1)} s (${numbers.length} numbers)`);
    const afterOcr = await view.run("return window.__benchProbe");
    const ocrSplit = probeReport(afterOcr, afterOcr.clicks.at(-1), "OCR完了");
    const batches = afterOcr.ipc.filter((c) => c.name === "run_ocr_batch");
    if (batches.length > 0) {
      result.ocrCropsMs = batches[0].start - afterOcr.clicks.at(-1);
      result.ocrBatchMs = batches.reduce((sum, c) => sum + (c.end - c.start), 0);
      console.log(
        `  crops in the page until the first batch: ${result.ocrCropsMs.toFixed(0)} ms; run_ocr_batch: ${result.ocrBatchMs.toFixed(0)} ms`,
      );
    }
    console.log(ocrSplit.lines.join("\n"));
    result.batchAloneMs = await inPage(view, "window.__benchBatchAlone()");
    const same = await inPage(view, "window.__benchCompareRun()");
    result.runAgainstAlone = same;
    console.log(
      `  batch alone: ${result.batchAloneMs.toFixed(0)} ms; run / (crops alone + batch alone): ${(
        result.ocrMs /
        (result.cropsAloneMs + result.batchAloneMs)
      ).toFixed(2)}; of ${same.compared} crops ${same.crops} differ in a pixel from those made alone (by ${same.largest} at most), ${same.texts} texts differ`,
    );

    const saveStart = Date.now();
    await view.chord(KEY.Control, "s");
    await view.toastShown("上書き保存しました", 600_000);
    result.saveMs = Date.now() - saveStart;
    console.log(`overwrite: ${(result.saveMs / 1000).toFixed(1)} s`);
    // The list of the written file may follow the toast: the split reads the page once it is there.
    await waitFor(
      () => view.run("return performance.getEntriesByName('save: list rebuilt').length"),
      (n) => n > 0,
      "the list of the written file",
    );
    const afterSave = await view.run(
      "return { ...window.__benchProbe, marks: performance.getEntriesByType('mark').map((m) => ({ name: m.name, t: m.startTime })) }",
    );
    const saveSplit = probeReport(afterSave, afterSave.keys.at(-1), "上書き保存しました");
    result.saveInPageMs = saveSplit.totalMs;
    result.overwritePdfMs = saveSplit.calls.overwrite_pdf?.ms;
    const rebuilt = afterSave.marks.find((m) => m.name === "save: list rebuilt" && m.t >= afterSave.keys.at(-1));
    result.saveListRebuiltMs = rebuilt ? rebuilt.t - afterSave.keys.at(-1) : undefined;
    console.log(saveSplit.lines.join("\n"));
  }

  Object.assign(result, peakMemory(view.driverPid));
  console.log(
    `peak memory: application ${(result.appKb / 1024).toFixed(0)} MB, web process ${(result.webKb / 1024).toFixed(0)} MB`,
  );
} finally {
  await view.close();
  rmSync(home, { recursive: true, force: true });
}

// The overwrite wrote the sorted set; pdftoppm renders the file as it was opened (the backup).
if (process.env.MERVANE_BENCH_NO_PDFTOPPM !== "1") {
  const opened = thumbnailsOnly ? file : `${file}.bak`;
  result.pdftoppmMs = await pdftoppmPerCore(opened, count);
  console.log(`pdftoppm -scale-to 1600 -jpeg, one process per core: ${(result.pdftoppmMs / 1000).toFixed(1)} s`);
}
rmSync(file);
rmSync(`${file}.bak`, { force: true });
console.log(`load average before ${loadBefore}, after ${load()}`);
console.log(JSON.stringify(result));
