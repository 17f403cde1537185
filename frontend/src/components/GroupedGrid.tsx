// The grid split into runs of pages that matched the same rule. Collapsing is by rule, so every
// run of one rule closes and opens together; sequence numbers run over the whole visible list.
import { SortableContext, rectSortingStrategy } from "@dnd-kit/sortable";
import { ChevronDown, ChevronRight } from "lucide-react";
import { useMemo, useState } from "react";
import { useStagedMount } from "../hooks/useStagedMount";
import { buildRuleGroups } from "../lib/ruleGroups";
import { gridCardsPerScreen } from "../lib/zoom";
import type { AppConfig } from "../types/config";
import { GridEndZone } from "./GridEndZone";
import { GridSurface } from "./GridSurface";
import { PageGridCards } from "./PageGridCards";
import type { GridViewProps } from "./SortableGrid";

interface GroupedGridProps extends GridViewProps {
  config: AppConfig | null;
  pageRuleMap: ReadonlyMap<string, number | null>;
}

/** Key of a rule index in the collapsed set; unmatched pages collapse together as well. */
const groupKey = (ruleIndex: number | null) => ruleIndex ?? -1;

export function GroupedGrid({
  pages,
  config,
  pageRuleMap,
  zoomLevel,
  onZoomChange,
  onDeselectAll,
  dragState,
  ...rest
}: GroupedGridProps) {
  const [collapsed, setCollapsed] = useState<ReadonlySet<number>>(() => new Set());
  const groups = useMemo(() => buildRuleGroups(pages, pageRuleMap, config), [pages, pageRuleMap, config]);
  const mountedCount = useStagedMount(pages.length, gridCardsPerScreen(zoomLevel, innerWidth, innerHeight));
  const shownIds = useMemo(
    () =>
      groups.flatMap((group) =>
        collapsed.has(groupKey(group.ruleIndex))
          ? []
          : pages.slice(group.startIdx, group.startIdx + group.count).map((page) => page.id),
      ),
    [groups, collapsed, pages],
  );

  const toggle = (ruleIndex: number | null) =>
    setCollapsed((current) => {
      const next = new Set(current);
      if (!next.delete(groupKey(ruleIndex))) next.add(groupKey(ruleIndex));
      return next;
    });

  return (
    <GridSurface
      zoomLevel={zoomLevel}
      onZoomChange={onZoomChange}
      onDeselectAll={onDeselectAll}
      isDropAnimating={dragState.isDropAnimating}
    >
      <SortableContext items={shownIds} strategy={rectSortingStrategy}>
        <div className="flex flex-col gap-4">
          {groups.map((group) => {
            const isOpen = !collapsed.has(groupKey(group.ruleIndex));
            return (
              <section key={group.startIdx} className="flex flex-col gap-3">
                <button
                  type="button"
                  aria-expanded={isOpen}
                  onClick={(event) => {
                    event.stopPropagation();
                    toggle(group.ruleIndex);
                  }}
                  className="flex w-full items-center gap-2 rounded-md border border-border bg-muted/60 px-3 py-2 text-left text-sm font-medium hover:bg-muted"
                >
                  {isOpen ? <ChevronDown className="size-4" /> : <ChevronRight className="size-4" />}
                  <span>{group.label}</span>
                  <span className="text-muted-foreground">({group.count})</span>
                </button>
                {isOpen && (
                  <PageGridCards
                    pages={pages.slice(group.startIdx, group.startIdx + group.count)}
                    firstPosition={group.startIdx}
                    mountedCount={mountedCount}
                    zoomLevel={zoomLevel}
                    dragState={dragState}
                    {...rest}
                  />
                )}
              </section>
            );
          })}
          {dragState.isDraggingFromSidePanel && <GridEndZone isActive={dragState.insertAtEnd} minHeight={60} />}
        </div>
      </SortableContext>
    </GridSurface>
  );
}
