// A long view mounts in steps: the render that shows it mounts what fits on the screen, and each
// later step mounts as many again in a transition, which React renders in slices between frames.
// A view switch then paints its first screenful at the cost of that screenful, not of the whole
// list, and a click meanwhile goes before the steps that are left.
import { startTransition, useEffect, useState } from "react";

/**
 * How many of the view's `total` items to mount now, `step` more after each commit until all are.
 * A step is one item at least: a window not laid out yet measures no screenful.
 */
export function useStagedMount(total: number, step: number): number {
  const size = Math.max(1, step);
  const [limit, setLimit] = useState(size);
  useEffect(() => {
    if (limit < total) startTransition(() => setLimit(limit + size));
  }, [limit, total, size]);
  return limit;
}
