// The page preview of the OCR settings: the user draws the OCR rectangle on it by dragging, zooms
// it, and steps through the pages (all of them, or only those no rule matches).
import { ChevronLeft, ChevronRight, Loader2, ZoomIn, ZoomOut } from "lucide-react";
import { useEffect, useRef, useState, type MouseEvent } from "react";
import { regionFromDrag, type FractionPoint } from "../lib/regionDrag";
import type { OcrRegion } from "../types/config";
import { Button } from "./ui/Button";
import { Switch } from "./ui/Switch";

interface RegionPreviewProps {
  currentPage: number;
  onPrevPage: () => void;
  onNextPage: () => void;
  canGoPrev: boolean;
  canGoNext: boolean;
  localRegion: OcrRegion;
  onRegionChange: (region: OcrRegion) => void;
  pageCount: number;
  visibleCount: number;
  /** Index of the page among the visible ones; -1 when the filter hides it. */
  currentPosition: number;
  previewImageUrl: string | null;
  matchedRuleLabel: string | null;
  ocrResultText: string | null;
  showUnmatchedOnly: boolean;
  onToggleUnmatchedOnly: (on: boolean) => void;
  unmatchedCount: number;
}

const MIN_ZOOM = 1;
const MAX_ZOOM = 5;
const REDRAW_DELAY_MS = 50;
const clampZoom = (zoom: number) => Math.min(MAX_ZOOM, Math.max(MIN_ZOOM, zoom));

export function RegionPreview({
  currentPage,
  onPrevPage,
  onNextPage,
  canGoPrev,
  canGoNext,
  localRegion,
  onRegionChange,
  pageCount,
  visibleCount,
  currentPosition,
  previewImageUrl,
  matchedRuleLabel,
  ocrResultText,
  showUnmatchedOnly,
  onToggleUnmatchedOnly,
  unmatchedCount,
}: RegionPreviewProps) {
  const containerRef = useRef<HTMLDivElement>(null);
  const canvasRef = useRef<HTMLCanvasElement>(null);
  const [zoom, setZoom] = useState(MIN_ZOOM);
  // The loaded image with the address it came from: a new address shows no image until its own loads.
  const [loaded, setLoaded] = useState<{ url: string; image: HTMLImageElement } | null>(null);
  const image = loaded !== null && loaded.url === previewImageUrl ? loaded.image : null;
  const dragStart = useRef<FractionPoint | null>(null);

  useEffect(() => {
    if (!previewImageUrl) return;
    const loading = new Image();
    let current = true;
    loading.onload = () => current && setLoaded({ url: previewImageUrl, image: loading });
    loading.src = previewImageUrl;
    return () => {
      current = false;
    };
  }, [previewImageUrl]);

  // Drawing waits until the image and the rectangle have been still for a moment, so a drag
  // repaints the page at most once per pause instead of on every pointer move.
  useEffect(() => {
    const timer = setTimeout(() => {
      const canvas = canvasRef.current;
      const context = canvas?.getContext("2d");
      if (!canvas || !context) return;
      if (image) drawPage(canvas, context, image, localRegion);
      else drawPlaceholder(canvas, context, containerRef.current?.clientWidth ?? 0);
    }, REDRAW_DELAY_MS);
    return () => clearTimeout(timer);
  }, [image, localRegion]);

  // React's wheel listeners are passive; stopping the page's scroll needs a listener of our own.
  useEffect(() => {
    const container = containerRef.current;
    if (!container) return;
    const onWheel = (event: WheelEvent) => {
      if (!event.ctrlKey && !event.metaKey) return;
      event.preventDefault();
      setZoom((value) => clampZoom(value + (event.deltaY > 0 ? -0.25 : 0.25)));
    };
    container.addEventListener("wheel", onWheel, { passive: false });
    return () => container.removeEventListener("wheel", onWheel);
  }, []);

  const pointerFractions = (event: MouseEvent<HTMLCanvasElement>): FractionPoint => {
    const box = event.currentTarget.getBoundingClientRect();
    return {
      x: box.width > 0 ? (event.clientX - box.left) / box.width : 0,
      y: box.height > 0 ? (event.clientY - box.top) / box.height : 0,
    };
  };
  const endDrag = () => {
    dragStart.current = null;
  };

  const navigate = (go: () => void) => () => {
    setZoom(MIN_ZOOM);
    go();
  };

  const pageLabel =
    `p.${currentPage + 1}` + (showUnmatchedOnly ? ` (${currentPosition + 1}/${visibleCount})` : ` / ${pageCount}`);

  return (
    <div className="flex h-full min-h-0 flex-col gap-2">
      <div className="flex flex-wrap items-center gap-2">
        <Button
          size="icon"
          variant="outline"
          className="size-8"
          aria-label="前のページ"
          disabled={!canGoPrev || !image}
          onClick={navigate(onPrevPage)}
        >
          <ChevronLeft />
        </Button>
        <span className="min-w-24 text-center text-sm tabular-nums" data-testid="region-page-label">
          {pageLabel}
        </span>
        <Button
          size="icon"
          variant="outline"
          className="size-8"
          aria-label="次のページ"
          disabled={!canGoNext || !image}
          onClick={navigate(onNextPage)}
        >
          <ChevronRight />
        </Button>
        <label className="ml-2 flex items-center gap-2 text-sm">
          <Switch checked={showUnmatchedOnly} onCheckedChange={onToggleUnmatchedOnly} />
          {"未マッチのみ" + (unmatchedCount > 0 ? ` (${unmatchedCount})` : "")}
        </label>
        <div className="ml-auto flex items-center gap-1">
          <Button
            size="icon"
            variant="outline"
            className="size-8"
            aria-label="縮小"
            disabled={zoom <= MIN_ZOOM || !image}
            onClick={() => setZoom((value) => clampZoom(value - 0.5))}
          >
            <ZoomOut />
          </Button>
          <span className="w-12 text-center text-xs tabular-nums">{Math.round(zoom * 100)}%</span>
          <Button
            size="icon"
            variant="outline"
            className="size-8"
            aria-label="拡大"
            disabled={zoom >= MAX_ZOOM || !image}
            onClick={() => setZoom((value) => clampZoom(value + 0.5))}
          >
            <ZoomIn />
          </Button>
        </div>
      </div>
      <div
        ref={containerRef}
        className="relative min-h-0 flex-1 overflow-auto rounded-md border border-border bg-muted"
      >
        <canvas
          ref={canvasRef}
          data-testid="region-canvas"
          className={
            zoom > 1 ? "block max-w-none cursor-crosshair" : "mx-auto block max-h-full max-w-full cursor-crosshair"
          }
          style={zoom > 1 ? { width: `${zoom * 100}%` } : undefined}
          onMouseDown={(event) => {
            if (event.button === 0) dragStart.current = pointerFractions(event);
          }}
          onMouseMove={(event) => {
            if (dragStart.current) onRegionChange(regionFromDrag(dragStart.current, pointerFractions(event)));
          }}
          onMouseUp={endDrag}
          onMouseLeave={endDrag}
        />
        {!image && (
          <div className="absolute inset-0 flex items-center justify-center">
            <Loader2 className="size-8 animate-spin text-muted-foreground" />
          </div>
        )}
      </div>
      <div className="flex items-center gap-2 text-sm">
        {ocrResultText ? (
          <span className="font-mono">{ocrResultText}</span>
        ) : (
          <span className="text-muted-foreground">OCR未実行</span>
        )}
        {matchedRuleLabel !== null ? (
          <span className="rounded-full bg-primary/15 px-2 py-0.5 text-xs text-primary">{matchedRuleLabel}</span>
        ) : (
          ocrResultText && (
            <span className="rounded-full bg-amber-500/15 px-2 py-0.5 text-xs text-amber-600">未マッチ</span>
          )
        )}
      </div>
    </div>
  );
}

function drawPage(
  canvas: HTMLCanvasElement,
  context: CanvasRenderingContext2D,
  image: HTMLImageElement,
  region: OcrRegion,
) {
  canvas.width = image.naturalWidth;
  canvas.height = image.naturalHeight;
  context.drawImage(image, 0, 0);
  const lineWidth = Math.max(1, image.naturalWidth / 400);
  const x = region.x * canvas.width;
  const y = region.y * canvas.height;
  const w = region.w * canvas.width;
  const h = region.h * canvas.height;
  context.fillStyle = "rgba(239, 68, 68, 0.15)";
  context.fillRect(x, y, w, h);
  context.strokeStyle = "#ef4444";
  context.lineWidth = lineWidth;
  context.setLineDash([lineWidth * 5, lineWidth * 5]);
  context.strokeRect(x, y, w, h);
}

function drawPlaceholder(canvas: HTMLCanvasElement, context: CanvasRenderingContext2D, containerWidth: number) {
  const width = containerWidth || 600;
  canvas.width = width;
  canvas.height = width * 1.414;
  context.fillStyle = "#f0f0f0";
  context.fillRect(0, 0, canvas.width, canvas.height);
  context.fillStyle = "#999";
  context.font = "14px sans-serif";
  context.textAlign = "center";
  context.textBaseline = "middle";
  context.fillText("プレビューを読み込み中...", canvas.width / 2, canvas.height / 2);
}
