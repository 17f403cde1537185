// The grouping switch: off → the grouping dialog asks how; on → off at once. "ソートしてグループ化"
// waits for the automatic sort and groups also when the sort was refused or failed. Whether the
// views are grouped, and whether the dialog is open, is the work area's.
import { useCallback } from "react";
import { setGrouped, setGroupingDialogOpen, useWorkArea } from "../lib/workAreaStore";

const cancel = () => setGroupingDialogOpen(false);

function groupAsIs() {
  setGroupingDialogOpen(false);
  setGrouped(true);
}

function toggle() {
  if (useWorkArea.getState().isGrouped) setGrouped(false);
  else setGroupingDialogOpen(true);
}

export function useGrouping(autoSort: () => unknown) {
  const isGrouped = useWorkArea((state) => state.isGrouped);
  const isGroupingDialogOpen = useWorkArea((state) => state.isGroupingDialogOpen);

  const handleSortAndGroup = useCallback(async () => {
    setGroupingDialogOpen(false);
    try {
      await autoSort();
    } catch (error) {
      // The sort reports its own failures; grouping follows all the same.
      console.warn("[grouping] automatic sort failed", error);
    }
    setGrouped(true);
  }, [autoSort]);

  return {
    isGrouped,
    isGroupingDialogOpen,
    handleToggleGrouping: toggle,
    handleGroupingCancel: cancel,
    handleGroupAsIs: groupAsIs,
    handleSortAndGroup,
  };
}
