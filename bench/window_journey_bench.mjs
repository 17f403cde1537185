// A large drawing set through the real window (mervane under Xvfb, driven by WebKitWebDriver): the
// time from asking for the program with the set as its argument until every thumbnail shows (the
// terms are accepted on the way, as on a new installation), the time of the full OCR run (one click
// until every number is read and the set sorted), the time of the overwrite (Ctrl+S until its
// toast), and the peak memory (VmHWM) of the application's process and of its web process; and
// poppler's pdftoppm making the same thumbnails (`-scale-to 1600 -jpeg`, one process per core over
// page ranges) in the same run.
//
//   xvfb-run -a -s "-screen 0 1400x1000x24" node bench/window_journey_bench.mjs build/mervane [sheets]
//
// With MERVANE_BENCH_THUMBNAILS_ONLY=1 it stops once every thumbnail shows (no OCR, no overwrite).
import { existsSync, mkdirSync, readFileSync, rmSync, statSync } from "node:fs";
import { loadavg } from "node:os";
import { join, resolve } from "node:path";
import { DISCIPLINE_RULES, NUMBER_REGION, shuffledSheets, writeDrawingSet } from "../frontend/e2e/ocrDrawingSet.mjs";
import { KEY, descendants, startWindow, waitFor, windowHome } from "../frontend/e2e-window/driver.mjs";
import { pdftoppmPerCore } from "./benchSets.mjs";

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
  await waitFor(() => view.thumbnailsShown(), (n) => n === count, "every thumbnail", 3_600_000);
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

    const saveStart = Date.now();
    await view.chord(KEY.Control, "s");
    await view.toastShown("上書き保存しました", 600_000);
    result.saveMs = Date.now() - saveStart;
    console.log(`overwrite: ${(result.saveMs / 1000).toFixed(1)} s`);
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
const opened = thumbnailsOnly ? file : `${file}.bak`;
result.pdftoppmMs = await pdftoppmPerCore(opened, count);
rmSync(file);
rmSync(`${file}.bak`, { force: true });
console.log(`pdftoppm -scale-to 1600 -jpeg, one process per core: ${(result.pdftoppmMs / 1000).toFixed(1)} s`);
console.log(`load average before ${loadBefore}, after ${load()}`);
console.log(JSON.stringify(result));
