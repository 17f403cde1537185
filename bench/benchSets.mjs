// The drawing sets the page's benchmarks share, generated once into build/bench-data/.
import { existsSync, mkdirSync, statSync } from "node:fs";
import { join } from "node:path";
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
