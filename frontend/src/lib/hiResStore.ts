// High-resolution renders for the preview, by entry id: JPEG object URLs, at most HI_RES_LIMIT of
// them besides the previewed page's. useHiResCache makes them around the previewed page; whatever
// resets the page list (a file closed, a save that gives the entries new ids) clears them here.
import { create } from "zustand";

/** Renders held at most: one fewer than the window around the previewed page holds. */
export const HI_RES_LIMIT = 20;

export const useHiResStore = create<{ urls: ReadonlyMap<string, string> }>(() => ({ urls: new Map() }));

/** Ids in the order their renders were added, oldest first. */
let order: string[] = [];
/** Counts clearings: a pass that began before one is over. */
let generation = 0;

export const hiResGeneration = () => generation;

export const hasHiRes = (id: string) => useHiResStore.getState().urls.has(id);

/**
 * Holds `url` for `id`. The window holds one render more than the cache: the previewed page's
 * render stays, the oldest of the others go.
 */
export function addHiRes(id: string, url: string, previewedId: string | null) {
  const urls = new Map(useHiResStore.getState().urls);
  urls.set(id, url);
  order.push(id);
  while (order.length > HI_RES_LIMIT) {
    const oldest = order.find((held) => held !== previewedId);
    if (oldest === undefined) break;
    URL.revokeObjectURL(urls.get(oldest) as string);
    urls.delete(oldest);
    order = order.filter((held) => held !== oldest);
  }
  useHiResStore.setState({ urls });
}

/** Drops the renders of entries that are not in `validIds`. */
export function keepHiResOf(validIds: ReadonlySet<string>) {
  const { urls } = useHiResStore.getState();
  const gone = [...urls.keys()].filter((id) => !validIds.has(id));
  if (gone.length === 0) return;
  const kept = new Map(urls);
  for (const id of gone) {
    URL.revokeObjectURL(urls.get(id) as string);
    kept.delete(id);
  }
  order = order.filter((id) => kept.has(id));
  useHiResStore.setState({ urls: kept });
}

/** Every render goes, and the pass under way stops. */
export function clearHiRes() {
  generation++;
  const { urls } = useHiResStore.getState();
  for (const url of urls.values()) URL.revokeObjectURL(url);
  order = [];
  if (urls.size > 0) useHiResStore.setState({ urls: new Map() });
}
