// Thumbnails that arrive after their entries. A file's entries are placed as soon as its page sizes
// are known, with an empty `thumbnailUrl`, and its pages are rendered afterwards; each image lands
// here by file and page, and whatever shows an entry takes it from here (useThumbnail) until then.
// An entry copied meanwhile (duplicated, kept in an undo step, handed back by an OCR run that read
// the list before) finds the same image, since the file and page are what it is looked up by.
//
// A store with selectors (zustand) rather than a context: a card re-renders when its own image
// arrives, not when any of the set's hundreds do.
import { create } from "zustand";
import type { PageEntry } from "../types/page";

type Shown = Pick<PageEntry, "thumbnailUrl" | "sourceFile" | "pageIndex">;

const keyOf = (path: string, pageIndex: number) => `${pageIndex}:${path}`;

export const useThumbnailStore = create<{ urls: ReadonlyMap<string, string> }>(() => ({ urls: new Map() }));

/** Files whose pages are still being rendered: kept whether or not a list names them yet. */
const loading = new Map<string, number>();

const imageIn = (urls: ReadonlyMap<string, string>, entry: Shown) =>
  entry.thumbnailUrl !== "" ? entry.thumbnailUrl : (urls.get(keyOf(entry.sourceFile, entry.pageIndex)) ?? "");

/** The entry's image: its own, else the one rendered for its file and page, else "". */
export function thumbnailOf(entry: Shown): string {
  return imageIn(useThumbnailStore.getState().urls, entry);
}

/** thumbnailOf for a component (none for no entry): it renders again when the entry's image arrives. */
export function useThumbnail(entry: Shown | undefined | null): string {
  return useThumbnailStore((state) => (entry ? imageIn(state.urls, entry) : ""));
}

/**
 * Starts taking the images of `path`. `put` stores them (in batches, so the cards take a few at a
 * time); `end` says the file is rendered.
 */
export function receiveThumbnails(path: string) {
  loading.set(path, (loading.get(path) ?? 0) + 1);
  let pending: [string, string][] = [];
  let timer: ReturnType<typeof setTimeout> | null = null;
  const flush = () => {
    timer = null;
    if (pending.length === 0) return;
    const urls = new Map(useThumbnailStore.getState().urls);
    for (const [key, url] of pending) {
      const before = urls.get(key);
      if (before !== undefined && before !== url) URL.revokeObjectURL(before);
      urls.set(key, url);
    }
    pending = [];
    useThumbnailStore.setState({ urls });
  };
  return {
    put(pageIndex: number, url: string) {
      pending.push([keyOf(path, pageIndex), url]);
      // The first images go at once: they are the first screenful.
      if (useThumbnailStore.getState().urls.size < 8) flush();
      else timer ??= setTimeout(flush, 100);
    },
    end() {
      if (timer !== null) clearTimeout(timer);
      flush();
      const count = (loading.get(path) ?? 1) - 1;
      if (count > 0) loading.set(path, count);
      else loading.delete(path);
    },
  };
}

/**
 * Keeps the images of the files that `entries` (the lists) come from and of those still loading.
 * An image an entry has taken over as its own (a save rebuilds the entries with their images) is
 * left to the lists, which release it once none names it.
 */
export function keepThumbnailFiles(entries: Iterable<Shown>) {
  const paths = new Set<string>();
  const named = new Set<string>();
  for (const entry of entries) {
    paths.add(entry.sourceFile);
    if (entry.thumbnailUrl !== "") named.add(entry.thumbnailUrl);
  }
  const { urls } = useThumbnailStore.getState();
  const kept = new Map<string, string>();
  for (const [key, url] of urls) {
    const path = key.slice(key.indexOf(":") + 1);
    if (paths.has(path) || loading.has(path)) kept.set(key, url);
    else if (!named.has(url)) URL.revokeObjectURL(url);
  }
  if (kept.size !== urls.size) useThumbnailStore.setState({ urls: kept });
}
