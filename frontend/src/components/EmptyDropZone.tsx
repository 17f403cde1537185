// The page area before a PDF is open: a click opens the file dialog. PDFs dropped on the window
// arrive with their paths through the window's file-drop event; a drop that this zone handles
// itself carries no path, so it opens the dialog instead.
import { BookOpen, Upload } from "lucide-react";
import { useRef, useState, type DragEvent } from "react";
import { cn } from "../lib/cn";
import { openSitePage, siteUrls } from "../lib/site";

interface EmptyDropZoneProps {
  onOpenFile: () => void;
}

export function EmptyDropZone({ onOpenFile }: EmptyDropZoneProps) {
  const [isDragOver, setIsDragOver] = useState(false);
  // Entering a child fires leave on the parent first: count to know when the pointer really left.
  const depth = useRef(0);

  const onDragEnter = (event: DragEvent) => {
    event.preventDefault();
    depth.current += 1;
    setIsDragOver(true);
  };
  const onDragLeave = () => {
    depth.current = Math.max(0, depth.current - 1);
    if (depth.current === 0) setIsDragOver(false);
  };
  const onDrop = (event: DragEvent) => {
    event.preventDefault();
    depth.current = 0;
    setIsDragOver(false);
    const first = event.dataTransfer.files[0];
    if (first !== undefined && first.name.toLowerCase().endsWith(".pdf")) onOpenFile();
  };

  return (
    <div className="flex h-full min-h-[400px] flex-col items-center justify-center gap-4 p-8">
      <button
        type="button"
        onClick={onOpenFile}
        onDragEnter={onDragEnter}
        onDragOver={(event) => event.preventDefault()}
        onDragLeave={onDragLeave}
        onDrop={onDrop}
        data-drag-over={isDragOver || undefined}
        className={cn(
          "flex h-80 w-full max-w-2xl flex-col items-center justify-center gap-3 rounded-xl border-2 border-dashed border-border",
          "text-muted-foreground transition-colors hover:border-primary/60 hover:bg-muted/40",
          "focus-visible:ring-2 focus-visible:ring-primary/50 focus-visible:outline-none",
          isDragOver && "border-primary bg-primary/10 text-primary",
        )}
      >
        <Upload className="size-12" aria-hidden />
        <span className="text-lg font-medium text-foreground">PDFファイルをドラッグ＆ドロップ</span>
        <span className="text-sm">または クリックしてファイルを選択</span>
      </button>
      {/* A build without a web site has no manual to show. */}
      {siteUrls.manual !== "" && (
        <button
          type="button"
          onClick={() => openSitePage(siteUrls.manual, "EmptyDropZone")}
          className="flex items-center gap-1.5 text-sm text-primary underline-offset-4 hover:underline"
        >
          <BookOpen className="size-4" aria-hidden />
          使い方・マニュアルを見る
        </button>
      )}
    </div>
  );
}
