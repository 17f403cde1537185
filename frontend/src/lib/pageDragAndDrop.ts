// The rules of dragging pages: where a drop puts the moved entries, where side-panel copies go and
// what they are called, and which drop target a drag from the side panel is over.
import { closestCenter, pointerWithin, type CollisionDetection } from "@dnd-kit/core";
import type { PageEntry } from "../types/page";
import { MAIN_LIST_END_ID } from "./viewDragState";

/** The side panel as a whole: a drop back on it inserts nothing. */
export const SIDE_PANEL_DROP_ZONE_ID = "side-panel-drop-zone";
/** Drag items of the side panel carry this prefix before the entry's id. */
export const SIDE_PANEL_ITEM_PREFIX = "side-";

export const SIDE_PANEL_MIN_WIDTH = 160;
export const SIDE_PANEL_MAX_WIDTH = 480;
export const SIDE_PANEL_DEFAULT_WIDTH = 256;

/** Payload of a drag from the side panel. */
export interface SidePanelDragData {
  page: PageEntry;
  /** What a drop inserts: the selected side-panel entries when the dragged one is among several selected. */
  pages: PageEntry[];
  source: "sidePanel";
}

export const isSidePanelDragId = (id: string | number) => String(id).startsWith(SIDE_PANEL_ITEM_PREFIX);

export function isSidePanelDragData(data: unknown): data is SidePanelDragData {
  return typeof data === "object" && data !== null && (data as { source?: unknown }).source === "sidePanel";
}

/** The entries a side-panel drag carries: the whole selection when the dragged entry is one of several. */
export function sidePanelDragPages(
  page: PageEntry,
  allPages: readonly PageEntry[],
  selectedIds: ReadonlySet<string>,
): PageEntry[] {
  if (!selectedIds.has(page.id) || selectedIds.size <= 1) return [page];
  return allPages.filter((entry) => selectedIds.has(entry.id));
}

/**
 * Drop target of a drag from the side panel: the targets under the pointer, nearest corners first;
 * the side panel itself wins whenever the pointer is over it; with the pointer over no target, the
 * closest centre.
 */
export const sidePanelCollisionDetection: CollisionDetection = (args) => {
  const under = pointerWithin(args);
  const panel = under.find((collision) => collision.id === SIDE_PANEL_DROP_ZONE_ID);
  if (panel !== undefined) return [panel];
  return under.length > 0 ? under : closestCenter(args);
};

/** Where side-panel copies would go for a drop target: a position in the whole list, or null. */
export function insertionIndexFor(pages: readonly PageEntry[], overId: string | null): number | null {
  if (overId === null || overId === SIDE_PANEL_DROP_ZONE_ID) return null;
  if (overId === MAIN_LIST_END_ID) return pages.length;
  const index = pages.findIndex((page) => page.id === overId);
  return index < 0 ? null : index;
}

/**
 * The list after dropping the dragged main entry on a target, or null when nothing moves. A dragged
 * entry that is one of several selected takes the whole selection along: the selected entries, in
 * list order, go just before the target, or to the end when the target is itself selected (or is
 * not an entry). A single entry takes the target's place.
 */
export function reorderPages(
  pages: readonly PageEntry[],
  activeId: string,
  overId: string,
  selectedIds: ReadonlySet<string>,
): PageEntry[] | null {
  if (activeId === overId) return null;
  if (selectedIds.has(activeId) && selectedIds.size > 1) {
    const moved = pages.filter((page) => selectedIds.has(page.id));
    const rest = pages.filter((page) => !selectedIds.has(page.id));
    const target = rest.findIndex((page) => page.id === overId);
    const at = target < 0 ? rest.length : target;
    return [...rest.slice(0, at), ...moved, ...rest.slice(at)];
  }
  const from = pages.findIndex((page) => page.id === activeId);
  const to = pages.findIndex((page) => page.id === overId);
  if (from < 0 || to < 0) return null;
  const next = [...pages];
  const [entry] = next.splice(from, 1);
  next.splice(to, 0, entry as PageEntry);
  return next;
}

/** Copies of side-panel entries for the main list, named "inserted-" + time + batch position + page. */
export function makeInsertedCopies(entries: readonly PageEntry[], now: number): PageEntry[] {
  return entries.map((entry, position) => ({ ...entry, id: `inserted-${now}-${position}-${entry.pageIndex}` }));
}

/** The toast after an insertion; positions are counted from 1 for the user. */
export function insertionMessage(count: number, index: number): string {
  const position = `位置 ${index + 1} に挿入しました`;
  return count === 1 ? `ページを${position}` : `${count} ページを${position}`;
}

export function clampSidePanelWidth(width: number): number {
  return Math.min(SIDE_PANEL_MAX_WIDTH, Math.max(SIDE_PANEL_MIN_WIDTH, width));
}
