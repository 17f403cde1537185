// The table's right pane: the previewed page as large as the pane allows, scaled by the table's
// zoom (Ctrl/Meta + wheel), with its caption.
import { useRef } from "react";
import { useCtrlWheelZoom } from "../hooks/useCtrlWheelZoom";
import { pageCaption } from "../lib/pageEntry";
import { useThumbnail } from "../lib/thumbnailStore";
import type { PageEntry } from "../types/page";
import { RotatedImage } from "./RotatedImage";

interface TablePreviewProps {
  page: PageEntry | null;
  zoomLevel: number;
  onZoomChange: (zoom: number) => void;
}

/** Width over height of the page as it shows, the user's rotation included. */
function shownRatio(page: PageEntry): number {
  const ratio = page.pageWidth > 0 && page.pageHeight > 0 ? page.pageWidth / page.pageHeight : 3 / 4;
  return (page.rotation ?? 0) % 180 === 0 ? ratio : 1 / ratio;
}

export function TablePreview({ page, zoomLevel, onZoomChange }: TablePreviewProps) {
  const pane = useRef<HTMLDivElement>(null);
  useCtrlWheelZoom(pane, zoomLevel, onZoomChange);
  const thumbnail = useThumbnail(page);
  return (
    <div ref={pane} data-testid="table-preview" className="min-w-0 flex-1 overflow-auto bg-muted/30 p-4">
      {page === null ? (
        <div className="flex h-full items-center justify-center text-sm text-muted-foreground">
          行を選択するとプレビューが表示されます
        </div>
      ) : (
        <div className="flex flex-col items-center gap-2">
          {/* At most the pane's width and the window's height less 200 pixels, then zoomed. */}
          <div
            className="shrink-0 bg-white shadow-md"
            style={{
              aspectRatio: shownRatio(page),
              width: `min(${zoomLevel * 100}%, calc((100vh - 200px) * ${zoomLevel * shownRatio(page)}))`,
            }}
          >
            {thumbnail && (
              <RotatedImage
                src={thumbnail}
                alt={`ページ ${page.pageIndex + 1}`}
                rotation={page.rotation}
                className="size-full"
              />
            )}
          </div>
          <div className="flex items-center gap-2 text-xs text-muted-foreground">
            <span>{pageCaption(page)}</span>
            {page.drawingNumber !== null && <span className="font-mono text-foreground">{page.drawingNumber}</span>}
          </div>
        </div>
      )}
    </div>
  );
}
