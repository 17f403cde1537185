// The row of controls above the page views. Text labels give way to icons in narrow windows (from
// 1170 pixels most labels show, from 1460 also those of OCR and the automatic sort); the accessible
// names stay either way. The view, its grouping, the search text and the OCR run's state it shows
// come from the work area.
import {
  ArrowUpDown,
  FilePlus2,
  FolderOpen,
  Layers,
  LayoutGrid,
  Redo2,
  Save,
  SaveAll,
  ScanText,
  Search,
  Table2,
  Undo2,
  X,
} from "lucide-react";
import type { ReactNode } from "react";
import { useWindowWidth } from "../hooks/useWindowWidth";
import { cn } from "../lib/cn";
import { useWorkArea } from "../lib/workAreaStore";
import { Button, type ButtonProps } from "./ui/Button";
import { Tooltip } from "./ui/Tooltip";

/** Window widths from which the text labels show. */
export const LABEL_BREAKPOINT = 1170;
export const WIDE_LABEL_BREAKPOINT = 1460;

export type SaveKind = "overwrite" | "saveAs";

export interface ToolbarProps {
  /** The main list has pages; most controls are disabled without. */
  hasPages: boolean;
  onOpenFile: () => void;
  onClosePdf: () => void;
  onAddPdf: () => void;
  onRunOcr: () => void;
  onAutoSort: () => void;
  showUnclassifiedOnly: boolean;
  onToggleUnclassified: () => void;
  unclassifiedCount: number;
  onSearchChange: (query: string) => void;
  onToggleViewMode: () => void;
  /** Some entry has a drawing number: grouping by rule has something to show. */
  canGroup: boolean;
  onToggleGrouping: () => void;
  canUndo: boolean;
  canRedo: boolean;
  onUndo: () => void;
  onRedo: () => void;
  /** The save that is running, or null. */
  savingKind: SaveKind | null;
  onSave: () => void;
  onSaveAs: () => void;
}

interface ToolButtonProps extends Omit<ButtonProps, "children"> {
  label: string;
  tooltip: string;
  icon: ReactNode;
  showLabel: boolean;
  active?: boolean;
}

function ToolButton({ label, tooltip, icon, showLabel, active = false, className, ...props }: ToolButtonProps) {
  return (
    <Tooltip text={tooltip}>
      <Button
        variant={active ? "default" : "ghost"}
        size="sm"
        aria-label={label}
        aria-pressed={active || undefined}
        className={cn(!showLabel && "w-8 px-0", className)}
        {...props}
      >
        {icon}
        {showLabel && <span>{label}</span>}
      </Button>
    </Tooltip>
  );
}

const Separator = () => (
  <div role="separator" aria-orientation="vertical" className="mx-1 h-6 w-px shrink-0 bg-border" />
);

export function Toolbar(props: ToolbarProps) {
  const { hasPages, savingKind } = props;
  const isOcrRunning = useWorkArea((state) => state.ocrStatus === "running");
  const viewMode = useWorkArea((state) => state.viewMode);
  const searchQuery = useWorkArea((state) => state.searchQuery);
  const isGrouped = useWorkArea((state) => state.isGrouped);
  const width = useWindowWidth();
  const labels = width >= LABEL_BREAKPOINT;
  const wideLabels = width >= WIDE_LABEL_BREAKPOINT;
  const saving = savingKind !== null;
  const unclassifiedLabel = `未分類(${props.unclassifiedCount})`;

  return (
    <nav
      aria-label="ツールバー"
      className="flex h-12 shrink-0 items-center gap-1 overflow-x-auto border-b border-border bg-background px-2"
    >
      <ToolButton
        label="PDFを開く"
        tooltip="PDFファイルを開く"
        icon={<FolderOpen />}
        showLabel={labels}
        onClick={props.onOpenFile}
      />
      <ToolButton
        label="閉じる"
        tooltip="PDFを閉じる"
        icon={<X />}
        showLabel={labels}
        disabled={!hasPages}
        onClick={props.onClosePdf}
      />
      <ToolButton
        label="追加PDF"
        tooltip="追加PDFをサイドパネルで開く"
        icon={<FilePlus2 />}
        showLabel={labels}
        disabled={!hasPages}
        onClick={props.onAddPdf}
      />
      <Separator />
      <ToolButton
        label={isOcrRunning ? "OCR実行中..." : "OCR実行"}
        tooltip="全ページのOCR図番読み取りを実行"
        icon={<ScanText />}
        showLabel={wideLabels}
        disabled={!hasPages || isOcrRunning}
        onClick={props.onRunOcr}
      />
      <ToolButton
        label="自動並び替え"
        tooltip="OCR図番に基づいて自動ソート"
        icon={<ArrowUpDown />}
        showLabel={wideLabels}
        disabled={!hasPages}
        onClick={props.onAutoSort}
      />
      <Separator />
      <button
        type="button"
        role="switch"
        aria-checked={props.showUnclassifiedOnly}
        aria-label={unclassifiedLabel}
        disabled={!hasPages}
        onClick={props.onToggleUnclassified}
        className={cn(
          "flex h-8 shrink-0 items-center gap-2 rounded-md px-2 text-xs font-medium transition-colors hover:bg-muted",
          "disabled:pointer-events-none disabled:opacity-50",
          props.showUnclassifiedOnly && "bg-amber-500/15 text-amber-600 hover:bg-amber-500/25 dark:text-amber-400",
        )}
      >
        <span
          aria-hidden
          className={cn(
            "relative h-4 w-7 shrink-0 rounded-full bg-muted-foreground/40 transition-colors",
            props.showUnclassifiedOnly && "bg-amber-500",
          )}
        >
          <span
            className={cn(
              "absolute top-0.5 left-0.5 size-3 rounded-full bg-white transition-transform",
              props.showUnclassifiedOnly && "translate-x-3",
            )}
          />
        </span>
        {labels && <span>{unclassifiedLabel}</span>}
      </button>
      <Separator />
      <div className="relative shrink-0">
        <Search className="pointer-events-none absolute top-1/2 left-2 size-3.5 -translate-y-1/2 text-muted-foreground" />
        <input
          type="search"
          placeholder="検索..."
          aria-label="検索"
          value={searchQuery}
          disabled={!hasPages}
          onChange={(event) => props.onSearchChange(event.target.value)}
          style={{ width: labels ? 144 : 96 }}
          className="h-8 rounded-md border border-border bg-background pr-2 pl-7 text-xs outline-none focus-visible:ring-2 focus-visible:ring-primary/50 disabled:opacity-50"
        />
      </div>
      <Separator />
      <ToolButton
        label={viewMode === "grid" ? "テーブル表示" : "グリッド表示"}
        tooltip={viewMode === "grid" ? "テーブル表示" : "グリッド表示"}
        icon={viewMode === "grid" ? <Table2 /> : <LayoutGrid />}
        showLabel={false}
        disabled={!hasPages}
        onClick={props.onToggleViewMode}
      />
      <ToolButton
        label="グループ表示"
        tooltip="グループ表示"
        icon={<Layers />}
        showLabel={false}
        active={isGrouped}
        disabled={!hasPages || !props.canGroup}
        onClick={props.onToggleGrouping}
      />
      <Separator />
      <ToolButton
        label="元に戻す"
        tooltip="元に戻す (Ctrl+Z)"
        icon={<Undo2 />}
        showLabel={false}
        disabled={!props.canUndo}
        onClick={props.onUndo}
      />
      <ToolButton
        label="やり直し"
        tooltip="やり直し (Ctrl+Shift+Z)"
        icon={<Redo2 />}
        showLabel={false}
        disabled={!props.canRedo}
        onClick={props.onRedo}
      />
      <div className="flex-1" />
      <ToolButton
        label={savingKind === "overwrite" ? "保存中..." : "上書き保存"}
        tooltip="上書き保存 (Ctrl+S)"
        icon={<Save />}
        showLabel={labels}
        disabled={!hasPages || saving}
        onClick={props.onSave}
      />
      <ToolButton
        label={savingKind === "saveAs" ? "保存中..." : "別名保存"}
        tooltip="別名保存 (Ctrl+Shift+S)"
        icon={<SaveAll />}
        showLabel={labels}
        variant="default"
        disabled={!hasPages || saving}
        onClick={props.onSaveAs}
      />
    </nav>
  );
}
