// The Space key opens and closes the page previews: the side panel's when the side panel was
// clicked last and has a selection, else the main list's.
import { useEffect, useEffectEvent } from "react";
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
  const onSpace = useEffectEvent(() => {
    if (state.isSidePanelQuickLookOpen) {
      state.setIsSidePanelQuickLookOpen(false);
    } else if (state.isQuickLookOpen) {
      state.setIsQuickLookOpen(false);
    } else if (state.selectionFocus === "side" && state.isSidePanelOpen && state.selectedSidePanelIds.size > 0) {
      const [firstId] = state.selectedSidePanelIds;
      const first = state.sidePanelPages.findIndex((page) => page.id === firstId);
      if (first < 0) return;
      state.setSidePanelQuickLookIndex(first);
      state.setIsSidePanelQuickLookOpen(true);
    } else if (state.handleQuickLook()) {
      state.setIsQuickLookOpen(true);
    }
  });

  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.code !== "Space" || isTypingTarget(event.target) || isModalDialogOpen()) return;
      // Space would scroll the page area otherwise.
      event.preventDefault();
      onSpace();
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, []);
}
