// High-resolution renders of the pages around the previewed one, for the preview. Renders are JPEG
// object URLs fitted to the screen (previewMaxSide), made one page at a time and held in the
// hi-res store; a change of the previewed page or of the lists abandons the running pass and starts
// one around the new page, and so does a clearing of the store.
import { useCallback, useEffect, useMemo } from "react";
import { hiResWindow } from "../lib/hiResWindow";
import { canvasToPreviewBlob, releaseCanvas } from "../lib/canvasImages";
import { addHiRes, clearHiRes, hasHiRes, hiResGeneration, keepHiResOf, useHiResStore } from "../lib/hiResStore";
import { renderPage } from "../lib/pdfRenderer";
import { HI_RES_SCALE, previewMaxSide } from "../lib/renderSize";
import type { PageEntry } from "../types/page";
import { useLatest } from "./useLatest";

const nextTask = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

export function useHiResCache(pages: PageEntry[], additionalPages: PageEntry[], previewPageId: string | null) {
  const urls = useHiResStore((state) => state.urls);
  const combined = useMemo(() => [...pages, ...additionalPages], [pages, additionalPages]);
  const validIds = useMemo(() => new Set(combined.map((entry) => entry.id)), [combined]);
  const valid = useLatest(validIds);
  const previewed = useLatest(previewPageId);

  // Renders of entries that left both lists go at once.
  useEffect(() => keepHiResOf(validIds), [validIds]);

  useEffect(() => {
    let stopped = false;
    const pass = hiResGeneration();
    const position = previewPageId === null ? -1 : combined.findIndex((entry) => entry.id === previewPageId);
    const missing = hiResWindow(position, combined.length)
      .map((i) => combined[i] as PageEntry)
      .filter((entry) => !hasHiRes(entry.id));
    const over = () => stopped || hiResGeneration() !== pass;

    void (async () => {
      for (const entry of missing) {
        if (over()) return;
        if (!valid.current.has(entry.id)) continue;
        let blob: Blob;
        try {
          const { canvas } = await renderPage(entry.sourceFile, entry.pageIndex, HI_RES_SCALE, previewMaxSide());
          if (over()) {
            releaseCanvas(canvas);
            return;
          }
          try {
            blob = await canvasToPreviewBlob(canvas);
          } finally {
            releaseCanvas(canvas);
          }
        } catch {
          continue; // the preview keeps the thumbnail
        }
        if (over()) return;
        addHiRes(entry.id, URL.createObjectURL(blob), previewed.current);
        await nextTask();
      }
    })();
    return () => {
      stopped = true;
    };
  }, [previewPageId, combined, valid, previewed]);

  // Everything goes with the page.
  useEffect(() => clearHiRes, []);

  const getHiResUrl = useCallback(
    (id: string): string | null => (valid.current.has(id) ? (urls.get(id) ?? null) : null),
    [urls, valid],
  );

  return { getHiResUrl, clearHiRes };
}
