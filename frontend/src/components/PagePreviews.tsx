// The two full-window previews: of the main list's first selected page, and of a side-panel page.
// Each opens and moves through the work area's state; high-resolution renders are made around the
// page that an open preview shows.
import { useHiResCache } from "../hooks/useHiResCache";
import {
  firstSelectedId,
  setQuickLookOpen,
  setSidePanelQuickLookOpen,
  stepSidePanelQuickLook,
  useWorkArea,
} from "../lib/workAreaStore";
import type { PageEntry } from "../types/page";
import { QuickLook, type NavigateDirection } from "./QuickLook";

interface PagePreviewsProps {
  pages: PageEntry[];
  additionalPages: PageEntry[];
  /** Moves the main list's selection, which the main preview follows. */
  onNavigate: (direction: NavigateDirection) => void;
  onUpdateDrawingNumber: (id: string, text: string) => void;
}

const closeQuickLook = () => setQuickLookOpen(false);
const closeSidePanelQuickLook = () => setSidePanelQuickLookOpen(false);
// Side-panel entries keep no drawing number.
const keepNoDrawingNumber = () => {};

export function PagePreviews({ pages, additionalPages, onNavigate, onUpdateDrawingNumber }: PagePreviewsProps) {
  const isQuickLookOpen = useWorkArea((state) => state.isQuickLookOpen);
  const selectedId = useWorkArea(firstSelectedId);
  const isSidePanelQuickLookOpen = useWorkArea((state) => state.isSidePanelQuickLookOpen);
  const sidePanelIndex = useWorkArea((state) => state.sidePanelQuickLookIndex);

  const previewPageId = isQuickLookOpen
    ? selectedId
    : isSidePanelQuickLookOpen
      ? (additionalPages[sidePanelIndex]?.id ?? null)
      : null;
  const { getHiResUrl } = useHiResCache(pages, additionalPages, previewPageId);

  const quickLookIndex = pages.findIndex((page) => page.id === selectedId);
  return (
    <>
      <QuickLook
        isOpen={isQuickLookOpen}
        page={pages[quickLookIndex] ?? null}
        onClose={closeQuickLook}
        onNavigate={onNavigate}
        currentIndex={Math.max(0, quickLookIndex)}
        totalPages={pages.length}
        onUpdateDrawingNumber={onUpdateDrawingNumber}
        getHiResUrl={getHiResUrl}
      />
      <QuickLook
        isOpen={isSidePanelQuickLookOpen}
        page={additionalPages[sidePanelIndex] ?? null}
        onClose={closeSidePanelQuickLook}
        onNavigate={(direction) => stepSidePanelQuickLook(additionalPages.length, direction === "prev" ? -1 : 1)}
        currentIndex={sidePanelIndex}
        totalPages={additionalPages.length}
        onUpdateDrawingNumber={keepNoDrawingNumber}
        getHiResUrl={getHiResUrl}
      />
    </>
  );
}
