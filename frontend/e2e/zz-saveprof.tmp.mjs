// throwaway: profile Ctrl+S to its toast in chromium against the test host
import { mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { DISCIPLINE_RULES, NUMBER_REGION, shuffledSheets, writeDrawingSet } from "./ocrDrawingSet.mjs";
import { acceptTerms, openSession } from "./harness.mjs";
const count = Number(process.argv[2] ?? 150);
const folder = mkdtempSync(join(tmpdir(), "wt31-prof-"));
const path = join(folder, "set.pdf");
writeDrawingSet(path, shuffledSheets(count).sheets, { detail: 2000 });
const session = await openSession();
const { page, api } = session;
await api("/ipc/save_sort_config", { config: { sort_rules: DISCIPLINE_RULES, ocr_region: NUMBER_REGION } });
await session.open();
await acceptTerms(page);
await session.emit("open-file-from-args", path);
await page.getByText(`set.pdf を読み込みました（${count}ページ）`).waitFor({ timeout: 300_000 });
await page.waitForTimeout(8000);
// make the list unsaved: move first to last? just Ctrl+S works on unchanged list too
const cdp = await page.context().newCDPSession(page);
await cdp.send("Profiler.enable");
await cdp.send("Profiler.setSamplingInterval", { interval: 200 });
await cdp.send("Profiler.start");
const t0 = Date.now();
if (process.env.WHAT === "ocr") {
  await page.getByRole("button", { name: "OCR実行" }).click();
  await page.getByText("OCR完了").first().waitFor({ timeout: 300_000 });
} else {
  await page.keyboard.press("Control+s");
  await page.getByText("上書き保存しました").first().waitFor({ timeout: 60_000 });
}
const t1 = Date.now();
await page.waitForTimeout(1500);
const { profile } = await cdp.send("Profiler.stop");
const marks = await page.evaluate(() => performance.getEntriesByType("mark").map((m) => [m.name, m.startTime]));
writeFileSync(`/tmp/wt31-prof/${process.env.WHAT ?? "save"}.cpuprofile`, JSON.stringify(profile));
const self = new Map();
const byId = new Map(profile.nodes.map((n) => [n.id, n]));
const dt = profile.timeDeltas;
profile.samples.forEach((id, i) => {
  const n = byId.get(id);
  const key = `${n.callFrame.functionName || "(anon)"} ${n.callFrame.url.split("/").pop()}:${n.callFrame.lineNumber}`;
  self.set(key, (self.get(key) ?? 0) + (dt[i] ?? 0) / 1000);
});
console.log("toast after", t1 - t0, "ms (driver)", marks);
console.log(
  [...self]
    .sort((a, b) => b[1] - a[1])
    .slice(0, 30)
    .map(([k, v]) => `${v.toFixed(1)} ms ${k}`)
    .join("\n"),
);
await session.close?.();
process.exit(0);
