// Bundled by the window benchmark and run in the real window beside the page: the page's own crop
// code (renderRegionCrops, with a renderer of its own) making every crop of the set while the page
// is idle, the native batch reading those crops alone, and a comparison of both with what the
// page's OCR run made and read.
import { runOcrBatch } from "../frontend/src/lib/commands.ts";
import { ensurePdfJs, renderRegionCrops } from "../frontend/src/lib/pdfRenderer.ts";

const CROP_SCALE = 3;

window.__benchCropsAlone = async (path, count, region) => {
  await ensurePdfJs();
  await renderRegionCrops(path, [0], region, CROP_SCALE); // opens the document before the clock starts
  const start = performance.now();
  const pages = Array.from({ length: count }, (_, i) => i);
  window.__benchCrops = await renderRegionCrops(path, pages, region, CROP_SCALE);
  return performance.now() - start;
};

window.__benchBatchAlone = async () => {
  const start = performance.now();
  window.__benchTexts = (await runOcrBatch(window.__benchCrops)).map((result) => result.text);
  return performance.now() - start;
};

async function pixelsOf(base64) {
  const bitmap = await createImageBitmap(await (await fetch(`data:image/png;base64,${base64}`)).blob());
  const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
  const context = canvas.getContext("2d");
  context.drawImage(bitmap, 0, 0);
  return context.getImageData(0, 0, bitmap.width, bitmap.height).data;
}

/**
 * The run's batch (its request and answer, kept by the probe) against the crops and texts made
 * alone: how many crops differ in a pixel, by how much at most (0 to 255), and how many texts differ.
 */
window.__benchCompareRun = async () => {
  const { body, answer } = window.__benchRunBatch;
  const sent = JSON.parse(body).imagesBase64;
  let crops = 0;
  let largest = 0;
  for (const [i, crop] of sent.entries()) {
    const [a, b] = [await pixelsOf(crop), await pixelsOf(window.__benchCrops[i])];
    let differs = a.length !== b.length;
    for (let j = 0; j < a.length && !differs; j++) differs = a[j] !== b[j];
    for (let j = 0; j < a.length && a.length === b.length; j++) largest = Math.max(largest, Math.abs(a[j] - b[j]));
    if (differs) crops++;
  }
  const texts = answer.filter((result, i) => result.text !== window.__benchTexts[i]).length;
  return { compared: sent.length, crops, largest, texts };
};
