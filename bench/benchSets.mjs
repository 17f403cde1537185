// The drawing sets the page's benchmarks share, generated once into build/bench-data/, and the peer
// their thumbnails are measured against.
import { execFile } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, rmSync, statSync } from "node:fs";
import { availableParallelism, tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";
import { SHEETS, writeDrawingSet } from "../frontend/e2e/drawingSet.mjs";

/**
 * A set of `pages` A1 sheets of vector drawing (5000 short and 40 long strokes a sheet, a title
 * block, every seventh sheet stored with /Rotate 90); answers its path.
 */
export function a1Set(pages) {
  const dataDir = join(process.cwd(), "build", "bench-data");
  mkdirSync(dataDir, { recursive: true });
  const file = join(dataDir, `a1-set-${pages}.pdf`);
  if (!existsSync(file)) {
    const rotated = Array.from({ length: pages }, (_, i) => i + 1).filter((n) => n % 7 === 0);
    writeDrawingSet(file, { pages, size: SHEETS.A1, rotated, lines: 40, segments: 5000 });
  }
  console.log(`${file}: ${pages} A1 sheets, ${(statSync(file).size / 1e6).toFixed(1)} MB`);
  return file;
}

/**
 * Milliseconds poppler's pdftoppm takes to make the thumbnails of `pages` pages of `file` as the page
 * makes them (JPEG, longer side 1600), with one process per processor core over its own range.
 */
export async function pdftoppmPerCore(file, pages, cores = availableParallelism()) {
  const out = mkdtempSync(join(tmpdir(), "mervane-pdftoppm-"));
  const start = Date.now();
  const per = Math.ceil(pages / cores);
  const ranges = Array.from({ length: cores }, (_, i) => [i * per + 1, Math.min(pages, (i + 1) * per)]);
  await Promise.all(
    ranges
      .filter(([first, last]) => first <= last)
      .map(([first, last]) =>
        promisify(execFile)(
          "pdftoppm",
          ["-f", first, "-l", last, "-scale-to", "1600", "-jpeg", file, join(out, "p")].map(String),
        ),
      ),
  );
  const ms = Date.now() - start;
  rmSync(out, { recursive: true, force: true });
  return ms;
}
