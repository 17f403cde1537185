// Bundled by the end-to-end test and run in the page: the crop that renderRegionCrops makes next to
// the cut of the whole page rendered at the same scale, and next to the crop of one sheet drawn on
// the page's thread on a transparent context of its own, the reference any other way of making the
// crops (drawing workers, several documents) has to match.
import { cropRect } from "../src/lib/cropRect.ts";
import { ensurePdfJs, renderRegionCrops, withPdfDocument } from "../src/lib/pdfRenderer.ts";

async function pixelsOf(base64) {
  if (base64 === "") return { width: 0, height: 0, data: new Uint8ClampedArray() };
  const bitmap = await createImageBitmap(await (await fetch(`data:image/png;base64,${base64}`)).blob());
  const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
  const context = canvas.getContext("2d");
  context.drawImage(bitmap, 0, 0);
  return {
    width: bitmap.width,
    height: bitmap.height,
    data: context.getImageData(0, 0, bitmap.width, bitmap.height).data,
  };
}

async function fullRenderCut(path, pageIndex, region, scale) {
  return withPdfDocument(path, undefined, async (pdf) => {
    const page = await pdf.getPage(pageIndex + 1);
    const viewport = page.getViewport({ scale });
    const full = document.createElement("canvas");
    full.width = Math.floor(viewport.width);
    full.height = Math.floor(viewport.height);
    await page.render({ canvas: full, viewport }).promise;
    const rect = cropRect(region, full.width, full.height);
    if (rect.width === 0 || rect.height === 0) return "";
    // Copied pixel for pixel; what lies outside the page reads as transparent.
    const cut = document.createElement("canvas");
    cut.width = rect.width;
    cut.height = rect.height;
    const pixels = full.getContext("2d").getImageData(rect.left, rect.top, rect.width, rect.height);
    cut.getContext("2d").putImageData(pixels, 0, 0);
    return cut.toDataURL("image/png").split(",")[1];
  });
}

/** How many bytes of two images' RGBA differ and by how much at most (Infinity for other sizes). */
function difference(a, b) {
  let differing = a.data.length === b.data.length ? 0 : Infinity;
  let largest = 0;
  for (let i = 0; i < a.data.length && differing !== Infinity; i++) {
    const delta = Math.abs(a.data[i] - b.data[i]);
    if (delta > 0) differing++;
    largest = Math.max(largest, delta);
  }
  return { differing, largest };
}

/** The crop as the page's thread drew it: on a transparent context of its own, cleared beyond the page. */
async function pageThreadCrop(pdf, pageIndex, region, scale) {
  const page = await pdf.getPage(pageIndex + 1);
  const viewport = page.getViewport({ scale });
  const [pageWidth, pageHeight] = [Math.floor(viewport.width), Math.floor(viewport.height)];
  const rect = cropRect(region, pageWidth, pageHeight);
  if (rect.width === 0 || rect.height === 0) return "";
  const canvas = document.createElement("canvas");
  canvas.width = rect.width;
  canvas.height = rect.height;
  const context = canvas.getContext("2d");
  const shift = [1, 0, 0, 1, -rect.left, -rect.top];
  await page.render({ canvas: null, canvasContext: context, viewport, transform: shift }).promise;
  const [right, bottom] = [pageWidth - rect.left, pageHeight - rect.top];
  if (rect.left < 0) context.clearRect(0, 0, -rect.left, rect.height);
  if (right < rect.width) context.clearRect(Math.max(0, right), 0, rect.width, rect.height);
  if (rect.top < 0) context.clearRect(0, 0, rect.width, -rect.top);
  if (bottom < rect.height) context.clearRect(0, Math.max(0, bottom), rect.width, rect.height);
  return canvas.toDataURL("image/png").split(",")[1];
}

/**
 * The crops of `pageIndices` made in one call, each against the page thread's crop of its page:
 * per crop its size, the differing bytes and the largest difference.
 */
export async function compareWithPageThread(path, pageIndices, region, scale) {
  await ensurePdfJs();
  let progress = 0;
  const crops = await renderRegionCrops(path, pageIndices, region, scale, (done) => (progress = done));
  const results = [];
  for (const [i, pageIndex] of pageIndices.entries()) {
    const before = await withPdfDocument(path, undefined, (pdf) => pageThreadCrop(pdf, pageIndex, region, scale));
    const [a, b] = [await pixelsOf(crops[i]), await pixelsOf(before)];
    results.push({ size: [a.width, a.height, b.width, b.height], ...difference(a, b) });
  }
  return { progress, results };
}

/** Sizes of both crops, how many bytes of their RGBA differ and by how much at most. */
export async function compareCrops(path, pageIndex, region, scale) {
  await ensurePdfJs();
  const [crop] = await renderRegionCrops(path, [pageIndex], region, scale);
  const reference = await fullRenderCut(path, pageIndex, region, scale);
  const [a, b] = [await pixelsOf(crop), await pixelsOf(reference)];
  return { crop: [a.width, a.height], reference: [b.width, b.height], ...difference(a, b), empty: crop === "" };
}
