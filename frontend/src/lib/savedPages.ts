// The page list of a file just written: entry by entry what the file holds, so that later saves,
// renders and reloads read every page from that file.
import type { PageEntry } from "../types/page";
import { bakeRotation, normalizeRotation } from "./bakeRotation";

/**
 * Entry i becomes page i of `targetPath`, with its rotation drawn into the thumbnail and its size
 * turned with it (the written page carries the rotation, and a reload reports it turned).
 * A thumbnail that cannot be turned keeps its old image rather than failing the save.
 */
export function savedFilePages(pages: PageEntry[], targetPath: string, fileName: string): Promise<PageEntry[]> {
  return Promise.all(
    pages.map(async (page, i) => {
      const angle = normalizeRotation(page.rotation);
      const quarterTurn = angle === 90 || angle === 270;
      const thumbnailUrl = await bakeRotation(page.thumbnailUrl, angle).catch(() => page.thumbnailUrl);
      return {
        ...page,
        id: `${targetPath}-${i}`,
        sourceFile: targetPath,
        sourceFileName: fileName,
        pageIndex: i,
        rotation: 0,
        thumbnailUrl,
        pageWidth: quarterTurn ? page.pageHeight : page.pageWidth,
        pageHeight: quarterTurn ? page.pageWidth : page.pageHeight,
      };
    }),
  );
}
