import { renderHook, waitFor } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { useStagedMount } from "./useStagedMount";

describe("useStagedMount", () => {
  it.each([
    { case: "a list longer than a screenful", total: 10, step: 4, limits: [4, 8, 12] },
    { case: "a list within the first screenful", total: 3, step: 50, limits: [50] },
    // A window not laid out yet measures a screenful of nothing; the view must still fill.
    { case: "a screenful of none", total: 3, step: 0, limits: [1, 2, 3] },
  ])("mounts $case a step at a time until every item is", async ({ total, step, limits }) => {
    const seen: number[] = [];
    const { result } = renderHook(() => {
      const limit = useStagedMount(total, step);
      if (seen.at(-1) !== limit) seen.push(limit);
      return limit;
    });
    await waitFor(() => expect(result.current).toBeGreaterThanOrEqual(total));
    expect(seen).toEqual(limits);
  });
});
