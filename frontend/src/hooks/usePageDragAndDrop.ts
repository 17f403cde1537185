// Dragging pages: reordering the main list (one entry or the whole selection) and inserting copies
// of side-panel pages. Each drop is one history step.
import {
  closestCenter,
  PointerSensor,
  useSensor,
  useSensors,
  type CollisionDetection,
  type DragEndEvent,
  type DragOverEvent,
  type DragStartEvent,
} from "@dnd-kit/core";
import { useCallback, useEffect, useRef, useState } from "react";
import { toast } from "sonner";
import {
  insertionIndexFor,
  insertionMessage,
  isSidePanelDragData,
  isSidePanelDragId,
  makeInsertedCopies,
  reorderPages,
  sidePanelCollisionDetection,
} from "../lib/pageDragAndDrop";
import { useWorkArea } from "../lib/workAreaStore";
import type { PageEntry } from "../types/page";
import { useLatest } from "./useLatest";

/** How long the grids ignore the pointer after a reorder drop, while the cards settle. */
export const DROP_ANIMATION_MS = 300;

/** A press becomes a drag only after this much movement, so clicks and double clicks stay clicks. */
const ACTIVATION_DISTANCE_PX = 5;

const collisionDetection: CollisionDetection = (args) =>
  isSidePanelDragId(args.active.id) ? sidePanelCollisionDetection(args) : closestCenter(args);

export function usePageDragAndDrop(pages: PageEntry[], setPages: (list: PageEntry[]) => void) {
  const [activeId, setActiveId] = useState<string | null>(null);
  const [insertionIndex, setInsertionIndex] = useState<number | null>(null);
  const [isDraggingFromSidePanel, setIsDraggingFromSidePanel] = useState(false);
  const [isDropAnimating, setIsDropAnimating] = useState(false);
  const dropTimer = useRef<number | undefined>(undefined);

  // Handlers read the list and the selection as they are when called, and the running drag as the
  // previous handler left it, before the state above is rendered.
  const latest = useLatest(pages);
  const drag = useRef({ insertionIndex: null as number | null, isDraggingFromSidePanel: false });

  useEffect(() => () => window.clearTimeout(dropTimer.current), []);

  const sensors = useSensors(useSensor(PointerSensor, { activationConstraint: { distance: ACTIVATION_DISTANCE_PX } }));

  const clearDrag = useCallback(() => {
    drag.current = { insertionIndex: null, isDraggingFromSidePanel: false };
    setActiveId(null);
    setInsertionIndex(null);
    setIsDraggingFromSidePanel(false);
  }, []);

  const handleDragStart = useCallback(({ active }: DragStartEvent) => {
    setActiveId(String(active.id));
    const fromPanel = isSidePanelDragData(active.data.current);
    setIsDraggingFromSidePanel(fromPanel);
    drag.current.isDraggingFromSidePanel = fromPanel;
  }, []);

  const handleDragOver = useCallback(
    ({ over }: DragOverEvent) => {
      const pages = latest.current;
      const { isDraggingFromSidePanel } = drag.current;
      const index = isDraggingFromSidePanel ? insertionIndexFor(pages, over === null ? null : String(over.id)) : null;
      drag.current.insertionIndex = index;
      setInsertionIndex(index);
    },
    [latest],
  );

  const handleDragEnd = useCallback(
    ({ active, over }: DragEndEvent) => {
      const pages = latest.current;
      const { insertionIndex } = drag.current;
      clearDrag();
      if (over === null) return;

      const data = active.data.current;
      if (isSidePanelDragData(data)) {
        if (insertionIndex === null) return;
        const batch = data.pages.length > 0 ? data.pages : [data.page];
        const copies = makeInsertedCopies(batch, Date.now());
        setPages([...pages.slice(0, insertionIndex), ...copies, ...pages.slice(insertionIndex)]);
        toast.success(insertionMessage(copies.length, insertionIndex));
        return;
      }

      const activeKey = String(active.id);
      const overKey = String(over.id);
      if (activeKey === overKey) return;
      setIsDropAnimating(true);
      window.clearTimeout(dropTimer.current);
      dropTimer.current = window.setTimeout(() => setIsDropAnimating(false), DROP_ANIMATION_MS);
      const reordered = reorderPages(pages, activeKey, overKey, useWorkArea.getState().selectedPageIds);
      if (reordered !== null) setPages(reordered);
    },
    [clearDrag, latest, setPages],
  );

  return {
    activeId,
    sensors,
    collisionDetection,
    insertionIndex,
    isDraggingFromSidePanel,
    isDropAnimating,
    handleDragStart,
    handleDragOver,
    handleDragEnd,
    handleDragCancel: clearDrag,
  };
}
