// The pages of the additional PDF, beside the page area. The whole panel is a drop target, so a
// page dragged back onto it inserts nothing.
import { useDroppable } from "@dnd-kit/core";
import { X } from "lucide-react";
import { SIDE_PANEL_DROP_ZONE_ID } from "../lib/pageDragAndDrop";
import type { ClickModifiers, PageEntry } from "../types/page";
import { SidePanelItem } from "./SidePanelItem";
import { Button } from "./ui/Button";
import { Tooltip } from "./ui/Tooltip";

interface SidePanelProps {
  isOpen: boolean;
  pages: readonly PageEntry[];
  onClose: () => void;
  selectedIds: ReadonlySet<string>;
  onSelectItem: (id: string, modifiers: ClickModifiers) => void;
  width: number;
}

export function SidePanel({ isOpen, pages, onClose, selectedIds, onSelectItem, width }: SidePanelProps) {
  const { setNodeRef } = useDroppable({ id: SIDE_PANEL_DROP_ZONE_ID, disabled: !isOpen });
  if (!isOpen) return null;
  return (
    <aside
      ref={setNodeRef}
      aria-label="追加PDF"
      data-testid="side-panel"
      data-side-panel
      style={{ width }}
      className="flex h-full shrink-0 flex-col border-l border-border bg-background"
    >
      {/* The hint wraps rather than being cut: at the panel's narrower widths it needs two lines. */}
      <header className="flex min-h-10 shrink-0 items-center gap-2 border-b border-border px-3 py-1">
        <span className="shrink-0 text-sm font-semibold whitespace-nowrap">追加PDF</span>
        {selectedIds.size > 0 ? (
          <span className="min-w-0 text-xs leading-tight text-primary">
            ({selectedIds.size}選択中 · Space でプレビュー)
          </span>
        ) : (
          <span className="min-w-0 text-[11px] leading-tight text-muted-foreground">選択→Spaceでプレビュー</span>
        )}
        <Tooltip text="閉じる">
          <Button
            variant="ghost"
            size="icon-sm"
            className="ml-auto size-7 shrink-0"
            aria-label="サイドパネルを閉じる"
            onClick={onClose}
          >
            <X />
          </Button>
        </Tooltip>
      </header>
      <div className="min-h-0 flex-1 overflow-y-auto p-3">
        {pages.length === 0 ? (
          <p className="py-8 text-center text-sm text-muted-foreground">追加PDFを選択してください</p>
        ) : (
          <div className="flex flex-col gap-3">
            {pages.map((page) => (
              <SidePanelItem
                key={page.id}
                page={page}
                allPages={pages}
                isSelected={selectedIds.has(page.id)}
                selectedIds={selectedIds}
                onSelect={onSelectItem}
              />
            ))}
          </div>
        )}
      </div>
    </aside>
  );
}
