// Where ArrowUp and ArrowDown lead in the table: the next or previous visible row, stopping at the
// ends; from nowhere (no focused row, no selected row shown) both lead to the first row.
export function arrowKeyTarget(
  visibleIds: readonly string[],
  fromId: string | null,
  direction: "up" | "down",
): string | null {
  if (visibleIds.length === 0) return null;
  const from = fromId === null ? -1 : visibleIds.indexOf(fromId);
  if (from < 0) return visibleIds[0] ?? null;
  const to = direction === "down" ? Math.min(visibleIds.length - 1, from + 1) : Math.max(0, from - 1);
  return visibleIds[to] ?? null;
}
