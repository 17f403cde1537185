// High-resolution renders of the pages around the previewed one, for the preview. Renders are JPEG
// object URLs fitted to the screen (previewMaxSide), made one page at a time; a change of the previewed page or of the lists abandons the
// running pass (its generation is over) and starts one around the new page.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { hiResWindow } from "../lib/hiResWindow";
import { canvasToPreviewBlob, releaseCanvas } from "../lib/canvasImages";
import { renderPage } from "../lib/pdfRenderer";
import { HI_RES_SCALE, previewMaxSide } from "../lib/renderSize";
import type { PageEntry } from "../types/page";
import { useLatest } from "./useLatest";

/** Renders held at most: one fewer than the window around the previewed page holds. */
export const HI_RES_LIMIT = 20;

const nextTask = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

export function useHiResCache(pages: PageEntry[], additionalPages: PageEntry[], previewPageId: string | null) {
  const urls = useRef(new Map<string, string>());
  /** Ids in the order their renders were added, oldest first. */
  const order = useRef<string[]>([]);
  const generation = useRef(0);
  const [changes, setChanges] = useState(0);

  const combined = useMemo(() => [...pages, ...additionalPages], [pages, additionalPages]);
  const validIds = useMemo(() => new Set(combined.map((entry) => entry.id)), [combined]);
  const valid = useLatest(validIds);
  const previewed = useLatest(previewPageId);

  const drop = useCallback((id: string) => {
    const url = urls.current.get(id);
    if (url !== undefined) URL.revokeObjectURL(url);
    urls.current.delete(id);
    order.current = order.current.filter((held) => held !== id);
  }, []);

  // Renders of entries that left both lists go at once.
  useEffect(() => {
    const gone = [...urls.current.keys()].filter((id) => !validIds.has(id));
    if (gone.length === 0) return;
    gone.forEach(drop);
    setChanges((n) => n + 1);
  }, [validIds, drop]);

  useEffect(() => {
    const counter = generation;
    const pass = ++counter.current;
    const position = previewPageId === null ? -1 : combined.findIndex((entry) => entry.id === previewPageId);
    const missing = hiResWindow(position, combined.length)
      .map((i) => combined[i] as PageEntry)
      .filter((entry) => !urls.current.has(entry.id));
    const over = () => counter.current !== pass;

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
        urls.current.set(entry.id, URL.createObjectURL(blob));
        order.current.push(entry.id);
        // The window holds one render more than the cache: the previewed page's render stays, the
        // oldest of the others go.
        while (order.current.length > HI_RES_LIMIT) {
          const oldest = order.current.find((id) => id !== previewed.current);
          if (oldest === undefined) break;
          drop(oldest);
        }
        setChanges((n) => n + 1);
        await nextTask();
      }
    })();
    return () => {
      counter.current++;
    };
  }, [previewPageId, combined, drop, valid, previewed]);

  // Everything goes with the page.
  useEffect(
    () => () => {
      for (const url of urls.current.values()) URL.revokeObjectURL(url);
      urls.current.clear();
      order.current = [];
    },
    [],
  );

  const getHiResUrl = useCallback(
    (id: string): string | null => (valid.current.has(id) ? (urls.current.get(id) ?? null) : null),
    // The preview reads the map again after every change.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [changes],
  );

  const clearHiRes = useCallback(() => {
    generation.current++;
    for (const url of urls.current.values()) URL.revokeObjectURL(url);
    urls.current.clear();
    order.current = [];
    setChanges(0);
  }, []);

  return { getHiResUrl, clearHiRes, hiResVersion: changes };
}
