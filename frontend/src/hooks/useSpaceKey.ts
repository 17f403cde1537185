// The Space key opens and closes the page previews: the side panel's when the side panel was
// clicked last and has a selection, else the main list's.
import { useEffect, useRef } from "react";
import { isModalDialogOpen, isTypingTarget } from "../lib/keyBindings";
import type { PageEntry, SelectionFocus } from "../types/page";

export interface SpaceKeyState {
  isQuickLookOpen: boolean;
  setIsQuickLookOpen: (open: boolean) => void;
  isSidePanelQuickLookOpen: boolean;
  setIsSidePanelQuickLookOpen: (open: boolean) => void;
  setSidePanelQuickLookIndex: (index: number) => void;
  selectionFocus: SelectionFocus;
  isSidePanelOpen: boolean;
  sidePanelPages: PageEntry[];
  selectedSidePanelIds: Set<string>;
  /** Selects the first page when nothing is; false for an empty list. */
  handleQuickLook: () => boolean;
}

export function useSpaceKey(state: SpaceKeyState) {
  const latest = useRef(state);
  latest.current = state;

  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.code !== "Space" || isTypingTarget(event.target) || isModalDialogOpen()) return;
      // Space would scroll the page area otherwise.
      event.preventDefault();
      const s = latest.current;
      if (s.isSidePanelQuickLookOpen) {
        s.setIsSidePanelQuickLookOpen(false);
      } else if (s.isQuickLookOpen) {
        s.setIsQuickLookOpen(false);
      } else if (s.selectionFocus === "side" && s.isSidePanelOpen && s.selectedSidePanelIds.size > 0) {
        const [firstId] = s.selectedSidePanelIds;
        const first = s.sidePanelPages.findIndex((page) => page.id === firstId);
        if (first < 0) return;
        s.setSidePanelQuickLookIndex(first);
        s.setIsSidePanelQuickLookOpen(true);
      } else if (s.handleQuickLook()) {
        s.setIsQuickLookOpen(true);
      }
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, []);
}
