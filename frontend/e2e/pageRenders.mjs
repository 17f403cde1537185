// Bundled by the rendering test and run in the page: the page's own renders of a PDF (the preview's
// and the OCR crop's roads) and a tile-by-tile comparison of two images.
import { ensurePdfJs, renderPage, renderRegionCrops } from "../src/lib/pdfRenderer.ts";

/** The first page as the preview renders it (scale 2) and cut whole as an OCR crop (scale 1). */
export async function pageRenders(path) {
  await ensurePdfJs();
  const { canvas } = await renderPage(path, 0, 2);
  const preview = canvas.toDataURL("image/png");
  const [crop] = await renderRegionCrops(path, [0], { x: 0, y: 0, w: 1, h: 1 }, 1);
  return { preview, crop: `data:image/png;base64,${crop}` };
}

async function pixelsOf(url) {
  const bitmap = await createImageBitmap(await (await fetch(url)).blob());
  const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
  const context = canvas.getContext("2d");
  context.fillStyle = "#ffffff"; // a transparent pixel reads as the paper it lies on
  context.fillRect(0, 0, bitmap.width, bitmap.height);
  context.drawImage(bitmap, 0, 0);
  return {
    width: bitmap.width,
    height: bitmap.height,
    data: context.getImageData(0, 0, bitmap.width, bitmap.height).data,
  };
}

/**
 * Compares two images of the same size in `columns` x `rows` tiles: per tile, the mean difference
 * of a colour channel (0 to 255) and the share of pixels whose channels differ by more than 48 on
 * average.
 */
export async function compareTiles(url, referenceUrl, columns, rows) {
  const [a, b] = [await pixelsOf(url), await pixelsOf(referenceUrl)];
  if (a.width !== b.width || a.height !== b.height) return { size: [a.width, a.height, b.width, b.height] };
  const tiles = [];
  for (let row = 0; row < rows; row++) {
    for (let column = 0; column < columns; column++) {
      let sum = 0;
      let far = 0;
      let count = 0;
      for (let y = Math.floor((row * a.height) / rows); y < Math.floor(((row + 1) * a.height) / rows); y++) {
        for (
          let x = Math.floor((column * a.width) / columns);
          x < Math.floor(((column + 1) * a.width) / columns);
          x++
        ) {
          const i = (y * a.width + x) * 4;
          const delta =
            (Math.abs(a.data[i] - b.data[i]) +
              Math.abs(a.data[i + 1] - b.data[i + 1]) +
              Math.abs(a.data[i + 2] - b.data[i + 2])) /
            3;
          sum += delta;
          if (delta > 48) far++;
          count++;
        }
      }
      tiles.push({ mean: sum / count, far: far / count });
    }
  }
  return { tiles };
}
