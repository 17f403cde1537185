// The page list after each operation on the selected pages. Lists and entries are values: every
// function builds a new list and new entries for what changed, and leaves its input alone.
import type { PageEntry } from "../types/page";

export function rotatePage(pages: PageEntry[], id: string, angle: number): PageEntry[] {
  return pages.map((page) => (page.id === id ? { ...page, rotation: ((page.rotation ?? 0) + angle) % 360 } : page));
}

/**
 * The list without the selected entries, and the entry that takes the selection: the one now at the
 * place of the first deleted entry, or the new last one when that place is past the end.
 */
export function deletePages(pages: PageEntry[], selected: ReadonlySet<string>) {
  const first = pages.findIndex((page) => selected.has(page.id));
  const remaining = pages.filter((page) => !selected.has(page.id));
  const next = remaining[Math.min(first, remaining.length - 1)];
  return { pages: remaining, selection: first < 0 || next === undefined ? [] : [next.id] };
}

/** A copy right after each selected entry; its id names the time, its page and the source's place. */
export function duplicatePages(pages: PageEntry[], selected: ReadonlySet<string>, now = Date.now()): PageEntry[] {
  const result = [...pages];
  // From the last selected place to the first, so the places still to come do not move.
  for (let position = pages.length - 1; position >= 0; position--) {
    const source = pages[position] as PageEntry;
    if (!selected.has(source.id)) continue;
    result.splice(position + 1, 0, { ...source, id: `dup-${now}-${source.pageIndex}-${position}` });
  }
  return result;
}

export function moveFirst(pages: PageEntry[], selected: ReadonlySet<string>): PageEntry[] {
  return [...pages.filter((page) => selected.has(page.id)), ...pages.filter((page) => !selected.has(page.id))];
}

export function moveLast(pages: PageEntry[], selected: ReadonlySet<string>): PageEntry[] {
  return [...pages.filter((page) => !selected.has(page.id)), ...pages.filter((page) => selected.has(page.id))];
}
