// Selection in the side panel's list of pages from the additional PDF.
import { useCallback, useState } from "react";
import { idsBetween } from "../lib/pageEntry";
import type { ClickModifiers, PageEntry } from "../types/page";
import { useLatest } from "./useLatest";

export function useSidePanelSelection(entries: PageEntry[], onFocus: () => void) {
  const [selectedSidePanelIds, setSelectedSidePanelIds] = useState<Set<string>>(() => new Set());
  const [sidePanelAnchorId, setSidePanelAnchorId] = useState<string | null>(null);
  const current = useLatest({ entries, selectedSidePanelIds, sidePanelAnchorId });

  // A new or emptied side-panel list starts without a selection.
  const [selectionFor, setSelectionFor] = useState(entries);
  if (entries !== selectionFor) {
    setSelectionFor(entries);
    setSelectedSidePanelIds((selected) => (selected.size === 0 ? selected : new Set()));
    setSidePanelAnchorId(null);
  }

  const handleSelectSidePanelPage = useCallback(
    (id: string, modifiers: ClickModifiers) => {
      onFocus();
      const { entries, selectedSidePanelIds: selected, sidePanelAnchorId: anchor } = current.current;
      if (modifiers.shiftKey && anchor !== null) {
        const range = idsBetween(entries, anchor, id);
        if (range !== null) setSelectedSidePanelIds(new Set([...selected, ...range]));
        return;
      }
      if (modifiers.ctrlKey || modifiers.metaKey) {
        const next = new Set(selected);
        if (!next.delete(id)) next.add(id);
        setSelectedSidePanelIds(next);
      } else {
        // Unlike the main list, a plain click on the only selected entry clears the selection.
        const onlyThis = selected.size === 1 && selected.has(id);
        setSelectedSidePanelIds(onlyThis ? new Set() : new Set([id]));
      }
      setSidePanelAnchorId(id);
    },
    [current, onFocus],
  );

  return { selectedSidePanelIds, setSelectedSidePanelIds, sidePanelAnchorId, handleSelectSidePanelPage };
}
