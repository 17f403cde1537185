// One section of the table: a rule group's header row (while grouped) and its rows, which form a
// vertical sortable area of their own. Rows past the table's mounted count hold their places with
// empty rows until the table mounts them.
import { SortableContext, verticalListSortingStrategy } from "@dnd-kit/sortable";
import { ChevronDown, ChevronRight } from "lucide-react";
import { Fragment, useMemo } from "react";
import { isAddedPage } from "../lib/pageEntry";
import { matchedRuleLabel, type RuleGroup } from "../lib/ruleGroups";
import type { AppConfig } from "../types/config";
import type { ClickModifiers, PageEntry } from "../types/page";
import { SortableRow } from "./SortableRow";
import { TableInsertionRow } from "./TableInsertionRow";
import { TableRowPlaceholder } from "./TableRowPlaceholder";

interface GroupSectionProps {
  /** The rule group, or null for the one ungrouped section (no header). */
  group: RuleGroup | null;
  isOpen: boolean;
  onToggle: (ruleIndex: number | null) => void;
  rows: readonly PageEntry[];
  firstPosition: number;
  /** How many rows of the whole visible list are mounted (see useStagedMount). */
  mountedCount: number;
  focusedId: string | null;
  mainFilePath: string | null;
  config: AppConfig | null;
  pageRuleMap: ReadonlyMap<string, number | null>;
  insertionBeforeId: string | null;
  onRowClick: (id: string, modifiers: ClickModifiers) => void;
  onStartEdit: (id: string) => void;
  onUpdateDrawingNumber: (id: string, text: string) => void;
  onRotatePage: (id: string, degrees: number) => void;
}

export function GroupSection({
  group,
  isOpen,
  onToggle,
  rows,
  firstPosition,
  mountedCount,
  ...row
}: GroupSectionProps) {
  const ids = useMemo(() => (isOpen ? rows.map((page) => page.id) : []), [rows, isOpen]);
  return (
    <tbody>
      {group !== null && (
        <tr className="border-b border-border bg-muted/60">
          <td colSpan={7} className="p-0">
            <button
              type="button"
              aria-expanded={isOpen}
              onClick={() => onToggle(group.ruleIndex)}
              className="flex w-full items-center gap-2 px-3 py-1.5 text-left text-sm font-medium hover:bg-muted"
            >
              {isOpen ? <ChevronDown className="size-4" /> : <ChevronRight className="size-4" />}
              <span>{group.label}</span>
              <span className="text-muted-foreground">({group.count})</span>
            </button>
          </td>
        </tr>
      )}
      {isOpen && (
        <SortableContext items={ids} strategy={verticalListSortingStrategy}>
          {rows.map((page, offset) =>
            firstPosition + offset >= mountedCount ? (
              <TableRowPlaceholder key={page.id} />
            ) : (
              <Fragment key={page.id}>
                {row.insertionBeforeId === page.id && <TableInsertionRow />}
                <SortableRow
                  page={page}
                  sequenceNumber={firstPosition + offset + 1}
                  isFocused={row.focusedId === page.id}
                  isAdded={isAddedPage(page, row.mainFilePath)}
                  ruleLabel={matchedRuleLabel(page.id, row.pageRuleMap, row.config)}
                  onRowClick={row.onRowClick}
                  onStartEdit={row.onStartEdit}
                  onUpdateDrawingNumber={row.onUpdateDrawingNumber}
                  onRotatePage={row.onRotatePage}
                />
              </Fragment>
            ),
          )}
        </SortableContext>
      )}
    </tbody>
  );
}
