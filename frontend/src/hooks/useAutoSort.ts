// The automatic sort: the page list in the order of the sort rules, as the native side decides it.
import { useCallback } from "react";
import { toast } from "sonner";
import { sortPages } from "../lib/commands";
import { toErrorMessage } from "../lib/errorMessage";
import type { PageEntry } from "../types/page";

export function useAutoSort(
  pages: PageEntry[],
  setPages: (pages: PageEntry[]) => void,
  trackFeature: (name: string, metadata?: Record<string, unknown>) => void,
) {
  /** Sorts the given list, or the current one when called with anything else (a click event). */
  const handleAutoSort = useCallback(
    async (list?: unknown) => {
      const source = Array.isArray(list) ? (list as PageEntry[]) : pages;
      if (source.length === 0) return;
      if (source.every((page) => page.drawingNumber === null)) {
        toast.info("まずOCRを実行してから自動ソートしてください");
        return;
      }
      let order: number[];
      try {
        order = await sortPages(source.map((page, position) => [position, page.drawingNumber]));
      } catch (error) {
        toast.error(toErrorMessage(error, "ソートに失敗"));
        return;
      }
      const sorted = order.flatMap((position) => source[position] ?? []);
      if (sorted.length !== source.length || new Set(order).size !== order.length) {
        // An answer that is not a permutation of the list would lose or repeat pages.
        toast.error(toErrorMessage("sort_pages answered no permutation", "ソートに失敗"));
        return;
      }
      setPages(sorted);
      trackFeature("sort", { page_count: sorted.length });
      toast.success("自動並び替えが完了しました");
    },
    [pages, setPages, trackFeature],
  );

  return { handleAutoSort };
}
