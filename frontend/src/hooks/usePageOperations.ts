// Rotating, deleting, duplicating and moving the selected pages: one history step, one usage event
// and, where the user needs to hear of it, one toast per operation.
import { useCallback } from "react";
import { toast } from "sonner";
import { sortPages } from "../lib/commands";
import { toErrorMessage } from "../lib/errorMessage";
import { deletePages, duplicatePages, moveFirst, moveLast, rotatePage } from "../lib/pageOperations";
import { selectPages, useWorkArea } from "../lib/workAreaStore";
import type { PageEntry } from "../types/page";
import type { TrackFeature } from "./useTelemetry";
import { useLatest } from "./useLatest";

export function usePageOperations(
  pages: PageEntry[],
  setPages: (list: PageEntry[]) => void,
  trackFeature: TrackFeature,
) {
  // The key bindings hold these handlers; they must see the list and the selection of the moment.
  const current = useLatest(pages);

  const handleRotatePage = useCallback(
    (id: string, angle: number) => {
      setPages(rotatePage(current.current, id, angle));
      trackFeature("rotate", { angle });
    },
    [current, setPages, trackFeature],
  );

  /** Every selected page by 90 degrees, one history step each, in the order they were selected. */
  const rotateSelectedPages = useCallback(() => {
    let list = current.current;
    for (const id of useWorkArea.getState().selectedPageIds) {
      list = rotatePage(list, id, 90);
      setPages(list);
      trackFeature("rotate", { angle: 90 });
    }
  }, [current, setPages, trackFeature]);

  const handleDeletePages = useCallback(() => {
    const pages = current.current;
    const { selectedPageIds } = useWorkArea.getState();
    const count = selectedPageIds.size;
    if (count === 0) return;
    const result = deletePages(pages, selectedPageIds);
    setPages(result.pages);
    selectPages(new Set(result.selection));
    trackFeature("delete", { count });
    toast.success(`${count}ページを削除しました`);
  }, [current, setPages, trackFeature]);

  const handleDuplicatePage = useCallback(() => {
    const pages = current.current;
    const { selectedPageIds } = useWorkArea.getState();
    const count = selectedPageIds.size;
    if (count === 0) return;
    setPages(duplicatePages(pages, selectedPageIds));
    trackFeature("duplicate", { count });
    toast.success(`${count}ページを複製しました`);
  }, [current, setPages, trackFeature]);

  const handleMoveFirst = useCallback(() => {
    const pages = current.current;
    const { selectedPageIds } = useWorkArea.getState();
    const count = selectedPageIds.size;
    if (count === 0) return;
    setPages(moveFirst(pages, selectedPageIds));
    trackFeature("move_first", { count });
    toast.success("先頭に移動しました");
  }, [current, setPages, trackFeature]);

  const handleMoveLast = useCallback(() => {
    const pages = current.current;
    const { selectedPageIds } = useWorkArea.getState();
    const count = selectedPageIds.size;
    if (count === 0) return;
    setPages(moveLast(pages, selectedPageIds));
    trackFeature("move_last", { count });
    toast.success("末尾に移動しました");
  }, [current, setPages, trackFeature]);

  /**
   * The automatic sort of the given list, or of the current one when called with anything else (the
   * toolbar hands over its click event): the native side's order by the sort rules, one step.
   */
  const handleAutoSort = useCallback(
    async (list?: unknown) => {
      const source = Array.isArray(list) ? (list as PageEntry[]) : current.current;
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
    [current, setPages, trackFeature],
  );

  return {
    handleAutoSort,
    handleRotatePage,
    rotateSelectedPages,
    handleDeletePages,
    handleDuplicatePage,
    handleMoveFirst,
    handleMoveLast,
  };
}
