// The full-window page preview: the page at its high-resolution render over the card's thumbnail,
// which shows until the render is there, zoom about the pointer, panning, page-by-page navigation and the drawing-number editor.
import { ChevronLeft, ChevronRight, X } from "lucide-react";
import { useEffect, useEffectEvent, useRef, useState, type PointerEvent as ReactPointerEvent } from "react";
import { cn } from "../lib/cn";
import { normalizeRotation } from "../lib/bakeRotation";
import { pageCaption } from "../lib/pageEntry";
import { useThumbnail } from "../lib/thumbnailStore";
import { zoomAboutPointer, type Point } from "../lib/previewZoom";
import type { PageEntry } from "../types/page";
import { Tooltip } from "./ui/Tooltip";
import { useLatest } from "../hooks/useLatest";

export type NavigateDirection = "prev" | "next";

interface QuickLookProps {
  isOpen: boolean;
  page: PageEntry | null;
  onClose: () => void;
  onNavigate: (direction: NavigateDirection) => void;
  currentIndex: number;
  totalPages: number;
  onUpdateDrawingNumber: (id: string, text: string) => void;
  getHiResUrl: (id: string) => string | null;
}

export function QuickLook({ isOpen, page, ...props }: QuickLookProps) {
  if (!isOpen || page === null) return null;
  // A new page starts unzoomed, centred and not being edited.
  return <QuickLookPanel key={page.id} page={page} {...props} />;
}

function QuickLookPanel({
  page,
  onClose,
  onNavigate,
  currentIndex,
  totalPages,
  onUpdateDrawingNumber,
  getHiResUrl,
}: Omit<QuickLookProps, "isOpen" | "page"> & { page: PageEntry }) {
  const [zoom, setZoom] = useState(1);
  const [pan, setPan] = useState<Point>({ x: 0, y: 0 });
  const [panStart, setPanStart] = useState<{ pointer: Point; pan: Point } | null>(null);
  const [isEditing, setIsEditing] = useState(false);
  const [draft, setDraft] = useState("");
  const viewerRef = useRef<HTMLDivElement>(null);
  const inputRef = useRef<HTMLInputElement>(null);
  // Read by the window's key listener and by blur, which may fire after Escape took the field away.
  const editing = useLatest({ isEditing, draft });
  /** Buttons and arrow keys alike: unzoomed and centred first, also at an end where the page stays. */
  const navigate = (direction: NavigateDirection) => {
    setZoom(1);
    setPan({ x: 0, y: 0 });
    onNavigate(direction);
  };
  const latest = useLatest({ onClose, navigate, onUpdateDrawingNumber, page });
  const zoomAbout = useEffectEvent((pointer: Point, deltaY: number) => {
    const next = zoomAboutPointer(zoom, pan, pointer, deltaY);
    setZoom(next.zoom);
    setPan(next.pan);
  });
  /** Ends an edit with its text; set by the key listener's effect, which owns the edit's end. */
  const commitRef = useRef(() => {});

  const isFirst = currentIndex <= 0;
  const isLast = currentIndex >= totalPages - 1;

  const startEdit = () => {
    setDraft(page.drawingNumber ?? "");
    setIsEditing(true);
    window.setTimeout(() => {
      inputRef.current?.focus();
      inputRef.current?.select();
    }, 50);
  };

  useEffect(() => {
    const endEdit = (commit: boolean) => {
      const { isEditing, draft } = editing.current;
      if (!isEditing) return;
      editing.current.isEditing = false;
      setIsEditing(false);
      const { page, onUpdateDrawingNumber } = latest.current;
      const text = draft.trim();
      if (commit && text !== (page.drawingNumber ?? "")) onUpdateDrawingNumber(page.id, text);
    };
    commitRef.current = () => endEdit(true);
    const onKeyDown = (event: KeyboardEvent) => {
      if (editing.current.isEditing) {
        if (event.key !== "Escape" && event.key !== "Enter") return;
        event.preventDefault();
        endEdit(event.key === "Enter");
        return;
      }
      if (event.key === "ArrowLeft" || event.key === "ArrowRight") {
        event.preventDefault();
        latest.current.navigate(event.key === "ArrowLeft" ? "prev" : "next");
      } else if (event.key === "Escape") {
        event.preventDefault();
        latest.current.onClose();
      }
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, [editing, latest]);

  useEffect(() => {
    const viewer = viewerRef.current;
    if (viewer === null) return;
    // A listener of its own: React's wheel listeners are passive and cannot keep the page from zooming.
    const onWheel = (event: WheelEvent) => {
      if (!event.ctrlKey) return;
      event.preventDefault();
      const bounds = viewer.getBoundingClientRect();
      const pointer = {
        x: event.clientX - (bounds.left + bounds.width / 2),
        y: event.clientY - (bounds.top + bounds.height / 2),
      };
      zoomAbout(pointer, event.deltaY);
    };
    viewer.addEventListener("wheel", onWheel, { passive: false });
    return () => viewer.removeEventListener("wheel", onWheel);
  }, []);

  const onPointerDown = (event: ReactPointerEvent<HTMLDivElement>) => {
    if (zoom <= 1) return;
    event.currentTarget.setPointerCapture(event.pointerId);
    setPanStart({ pointer: { x: event.clientX, y: event.clientY }, pan });
  };
  const onPointerMove = (event: ReactPointerEvent<HTMLDivElement>) => {
    if (panStart === null) return;
    setPan({
      x: panStart.pan.x + event.clientX - panStart.pointer.x,
      y: panStart.pan.y + event.clientY - panStart.pointer.y,
    });
  };
  const endPan = () => setPanStart(null);

  const rotation = normalizeRotation(page.rotation);
  const quarterTurn = rotation === 90 || rotation === 270;
  const width = page.pageWidth > 0 && page.pageHeight > 0 ? page.pageWidth : 3;
  const height = page.pageWidth > 0 && page.pageHeight > 0 ? page.pageHeight : 4;
  // The box shows the page as turned; the image inside is drawn unturned and then rotated.
  const [boxWidth, boxHeight] = quarterTurn ? [height, width] : [width, height];
  const ratio = boxWidth / boxHeight;
  const imageSize = quarterTurn
    ? { width: `${(100 * boxHeight) / boxWidth}%`, height: `${(100 * boxWidth) / boxHeight}%` }
    : { width: "100%", height: "100%" };
  const imageStyle = { ...imageSize, transform: `translate(-50%, -50%) rotate(${rotation}deg)` };
  const hiResUrl = getHiResUrl(page.id);
  const thumbnail = useThumbnail(page);
  const alt = `ページ ${page.pageIndex + 1}`;

  return (
    <div
      data-testid="quick-look"
      // No blurred background: without a graphics processor the browser draws the blur again over the
      // whole window at every change of the preview.
      className="fixed inset-x-0 top-10 bottom-0 z-40 flex items-center justify-center bg-black/70"
      onClick={(event) => event.target === event.currentTarget && onClose()}
    >
      <div role="dialog" aria-label="QuickLook" className="relative flex h-[90vh] w-[92vw] flex-col gap-2">
        <button
          type="button"
          aria-label="閉じる"
          className="absolute -top-1 right-0 z-10 rounded-full bg-black/60 p-1.5 text-white hover:bg-black/80"
          onClick={onClose}
        >
          <X className="size-5" />
        </button>
        <NavigationButton side="prev" disabled={isFirst} onClick={() => navigate("prev")} />
        <NavigationButton side="next" disabled={isLast} onClick={() => navigate("next")} />
        <div
          ref={viewerRef}
          data-testid="quick-look-viewer"
          className={cn(
            "flex min-h-0 flex-1 items-center justify-center overflow-hidden",
            zoom > 1 && (panStart ? "cursor-grabbing" : "cursor-grab"),
          )}
          style={{ containerType: "size" }}
          onPointerDown={onPointerDown}
          onPointerMove={onPointerMove}
          onPointerUp={endPan}
          onPointerCancel={endPan}
        >
          <div
            className="relative overflow-hidden bg-white shadow-2xl"
            style={{
              width: `min(100cqw, 100cqh * ${ratio})`,
              height: `min(100cqh, 100cqw / ${ratio})`,
              transform: `translate(${pan.x}px, ${pan.y}px) scale(${zoom})`,
              transition: panStart ? "none" : "transform 0.1s ease-out",
            }}
          >
            {hiResUrl !== null && (
              <img
                src={hiResUrl}
                alt={alt}
                draggable={false}
                className="absolute top-1/2 left-1/2 z-[1] max-w-none object-contain select-none"
                style={imageStyle}
              />
            )}
            {/* The card's thumbnail shows at once, scaled up, and stays under the render until that
                has loaded and covers it: the box is never blank. */}
            <img
              src={thumbnail}
              alt={hiResUrl === null ? alt : ""}
              draggable={false}
              decoding="sync"
              className="absolute top-1/2 left-1/2 max-w-none object-contain select-none"
              style={imageStyle}
            />
          </div>
        </div>
        <div className="flex shrink-0 items-center justify-center gap-4 text-sm text-white">
          {isEditing ? (
            <input
              ref={inputRef}
              aria-label="図番"
              value={draft}
              onChange={(event) => setDraft(event.target.value)}
              onBlur={() => commitRef.current()}
              className="w-48 rounded border border-border bg-background px-2 py-0.5 font-mono text-foreground"
            />
          ) : (
            <Tooltip text="クリックで図面名を編集" side="top">
              <button
                type="button"
                className="rounded-full bg-white/15 px-3 py-0.5 font-mono hover:bg-white/25"
                onClick={startEdit}
              >
                📌 {page.drawingNumber ?? "未設定"}
              </button>
            </Tooltip>
          )}
          <span>{pageCaption(page)}</span>
          <span>
            {currentIndex + 1} / {totalPages}
          </span>
        </div>
      </div>
    </div>
  );
}

function NavigationButton({
  side,
  disabled,
  onClick,
}: {
  side: NavigateDirection;
  disabled: boolean;
  onClick: () => void;
}) {
  const Icon = side === "prev" ? ChevronLeft : ChevronRight;
  return (
    <button
      type="button"
      aria-label={side === "prev" ? "前のページ" : "次のページ"}
      disabled={disabled}
      onClick={onClick}
      className={cn(
        "absolute top-1/2 z-10 -translate-y-1/2 rounded-full bg-white/15 p-2 text-white hover:bg-white/30",
        "disabled:pointer-events-none disabled:opacity-30",
        side === "prev" ? "-left-12" : "-right-12",
      )}
    >
      <Icon className="size-6" />
    </button>
  );
}
