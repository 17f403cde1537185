// The table of pages beside a large preview. Rows select with the usual modifiers and become the
// focused row; ArrowUp and ArrowDown move the focus and the selection through the shown rows.
import { useCallback, useEffect, useEffectEvent, useMemo, useRef, useState } from "react";
import { useStagedMount } from "../hooks/useStagedMount";
import { isTypingTarget } from "../lib/keyBindings";
import { buildRuleGroups, type RuleGroup } from "../lib/ruleGroups";
import { arrowKeyTarget } from "../lib/tableNavigation";
import { firstSelectedId, useWorkArea } from "../lib/workAreaStore";
import type { ViewDragState } from "../lib/viewDragState";
import type { AppConfig } from "../types/config";
import type { ClickModifiers, PageEntry } from "../types/page";
import type { PageViewHandlers } from "../types/views";
import { GroupSection } from "./GroupSection";
import { TableEndZone } from "./TableEndZone";
import { TablePreview } from "./TablePreview";

interface TableViewProps extends Pick<
  PageViewHandlers,
  "onSelectPage" | "onStartEdit" | "onUpdateDrawingNumber" | "onRotatePage" | "onZoomChange"
> {
  /** The visible list. */
  pages: readonly PageEntry[];
  config: AppConfig | null;
  pageRuleMap: ReadonlyMap<string, number | null>;
  isGrouped: boolean;
  mainFilePath: string | null;
  /** The table's own zoom, of the preview image. */
  zoomLevel: number;
  dragState: ViewDragState;
}

const PLAIN_CLICK: ClickModifiers = { shiftKey: false, ctrlKey: false, metaKey: false };
const groupKey = (ruleIndex: number | null) => ruleIndex ?? -1;
/** A row's height in CSS pixels (h-12). */
const ROW_HEIGHT = 48;

export function TableView({
  pages,
  config,
  pageRuleMap,
  isGrouped,
  mainFilePath,
  zoomLevel,
  dragState,
  onSelectPage,
  onStartEdit,
  onUpdateDrawingNumber,
  onRotatePage,
  onZoomChange,
}: TableViewProps) {
  const [collapsed, setCollapsed] = useState<ReadonlySet<number>>(() => new Set());
  const [focusedId, setFocusedId] = useState<string | null>(null);
  const firstSelected = useWorkArea(firstSelectedId);
  const tableScroller = useRef<HTMLDivElement>(null);
  const mountedCount = useStagedMount(pages.length, Math.ceil(innerHeight / ROW_HEIGHT) + 1);

  const sections = useMemo<(RuleGroup | null)[]>(
    () => (isGrouped ? buildRuleGroups(pages, pageRuleMap, config) : [null]),
    [isGrouped, pages, pageRuleMap, config],
  );
  const isOpen = useCallback(
    (group: RuleGroup | null) => group === null || !collapsed.has(groupKey(group.ruleIndex)),
    [collapsed],
  );
  const shownIds = useMemo(
    () =>
      sections.flatMap((group) => {
        if (!isOpen(group)) return [];
        const rows = group === null ? pages : pages.slice(group.startIdx, group.startIdx + group.count);
        return rows.map((page) => page.id);
      }),
    [sections, isOpen, pages],
  );

  const toggle = useCallback(
    (ruleIndex: number | null) =>
      setCollapsed((current) => {
        const next = new Set(current);
        if (!next.delete(groupKey(ruleIndex))) next.add(groupKey(ruleIndex));
        return next;
      }),
    [],
  );

  const onRowClick = useCallback(
    (id: string, modifiers: ClickModifiers) => {
      setFocusedId(id);
      onSelectPage(id, modifiers);
    },
    [onSelectPage],
  );

  // The key listener stays while the table is shown and moves over the latest rows and selection.
  const moveFocus = useEffectEvent((direction: "down" | "up") => {
    const target = arrowKeyTarget(shownIds, focusedId ?? firstSelected, direction);
    if (target === null) return;
    setFocusedId(target);
    onSelectPage(target, PLAIN_CLICK);
    // Ids are file paths: compared as data, not put into a selector.
    const rows = tableScroller.current?.querySelectorAll<HTMLElement>("tr[data-page-id]") ?? [];
    const row = [...rows].find((element) => element.dataset.pageId === target);
    row?.scrollIntoView?.({ block: "nearest" });
  });
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key !== "ArrowDown" && event.key !== "ArrowUp") return;
      if (isTypingTarget(event.target) || event.defaultPrevented) return;
      if (event.target instanceof Element && event.target.closest('[role="dialog"]') !== null) return;
      event.preventDefault();
      moveFocus(event.key === "ArrowDown" ? "down" : "up");
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, []);

  const previewId = focusedId ?? firstSelected ?? pages[0]?.id ?? null;
  const previewPage = pages.find((page) => page.id === previewId) ?? null;

  // A new previewed page starts at the table's normal zoom.
  const shownPreviewId = useRef<string | null>(null);
  const resetZoom = useEffectEvent(() => onZoomChange(1));
  const currentPreviewId = previewPage?.id ?? null;
  useEffect(() => {
    if (shownPreviewId.current !== null && shownPreviewId.current !== currentPreviewId) resetZoom();
    shownPreviewId.current = currentPreviewId;
  }, [currentPreviewId]);

  return (
    <div className="flex h-full min-h-0">
      <div
        ref={tableScroller}
        data-testid="page-table"
        className="h-full w-2/5 min-w-[300px] shrink-0 overflow-y-auto border-r border-border"
      >
        <table className="w-full table-fixed border-collapse text-sm">
          <thead className="sticky top-0 z-20 bg-background text-xs text-muted-foreground">
            <tr className="border-b border-border">
              <th className="w-7" aria-label="ドラッグ" />
              <th className="w-10 text-center font-medium">#</th>
              <th className="w-12" aria-label="サムネイル" />
              <th className="px-2 text-left font-medium">図番</th>
              <th className="w-14" aria-label="信頼度" />
              <th className="w-28 px-2 text-left font-medium">ルール</th>
              <th className="w-9" aria-label="回転" />
            </tr>
          </thead>
          {sections.map((group) => (
            <GroupSection
              key={group === null ? "all" : group.startIdx}
              group={group}
              isOpen={isOpen(group)}
              onToggle={toggle}
              rows={group === null ? pages : pages.slice(group.startIdx, group.startIdx + group.count)}
              firstPosition={group === null ? 0 : group.startIdx}
              mountedCount={mountedCount}
              focusedId={focusedId}
              mainFilePath={mainFilePath}
              config={config}
              pageRuleMap={pageRuleMap}
              insertionBeforeId={dragState.insertionBeforeId}
              onRowClick={onRowClick}
              onStartEdit={onStartEdit}
              onUpdateDrawingNumber={onUpdateDrawingNumber}
              onRotatePage={onRotatePage}
            />
          ))}
        </table>
        {dragState.isDraggingFromSidePanel && <TableEndZone isActive={dragState.insertAtEnd} />}
      </div>
      <TablePreview page={previewPage} zoomLevel={zoomLevel} onZoomChange={onZoomChange} />
    </div>
  );
}
