// The grouping switch: off → the grouping dialog asks how; on → off at once. "ソートしてグループ化"
// waits for the automatic sort and groups also when the sort was refused or failed.
import { useCallback, useState } from "react";

export function useGrouping(autoSort: () => unknown) {
  const [isGrouped, setIsGrouped] = useState(false);
  const [isGroupingDialogOpen, setIsGroupingDialogOpen] = useState(false);

  const handleToggleGrouping = useCallback(() => {
    if (isGrouped) setIsGrouped(false);
    else setIsGroupingDialogOpen(true);
  }, [isGrouped]);

  const handleGroupingCancel = useCallback(() => setIsGroupingDialogOpen(false), []);

  const handleGroupAsIs = useCallback(() => {
    setIsGroupingDialogOpen(false);
    setIsGrouped(true);
  }, []);

  const handleSortAndGroup = useCallback(async () => {
    setIsGroupingDialogOpen(false);
    try {
      await autoSort();
    } catch (error) {
      // The sort reports its own failures; grouping follows all the same.
      console.warn("[grouping] automatic sort failed", error);
    }
    setIsGrouped(true);
  }, [autoSort]);

  return {
    isGrouped,
    setIsGrouped,
    isGroupingDialogOpen,
    handleToggleGrouping,
    handleGroupingCancel,
    handleGroupAsIs,
    handleSortAndGroup,
  };
}
