// Bundled by the end-to-end test and run in the page: the crop that renderRegionCrops makes next to
// the cut of the whole page rendered at the same scale, the way a crop was made before.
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

/** Sizes of both crops, how many bytes of their RGBA differ and by how much at most. */
export async function compareCrops(path, pageIndex, region, scale) {
  await ensurePdfJs();
  const [crop] = await renderRegionCrops(path, [pageIndex], region, scale);
  const reference = await fullRenderCut(path, pageIndex, region, scale);
  const [a, b] = [await pixelsOf(crop), await pixelsOf(reference)];
  let differing = a.data.length === b.data.length ? 0 : Infinity;
  let largest = 0;
  for (let i = 0; i < a.data.length && differing !== Infinity; i++) {
    const delta = Math.abs(a.data[i] - b.data[i]);
    if (delta > 0) differing++;
    largest = Math.max(largest, delta);
  }
  return { crop: [a.width, a.height], reference: [b.width, b.height], differing, largest, empty: crop === "" };
}
