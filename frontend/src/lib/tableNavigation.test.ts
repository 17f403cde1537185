import { describe, expect, it } from "vitest";
import { arrowKeyTarget } from "./tableNavigation";

const rows = ["a", "b", "c"];

describe("arrowKeyTarget", () => {
  it.each<[string | null, "up" | "down", string | null]>([
    ["a", "up", "a"], // ArrowUp on the first row keeps it
    ["c", "down", "c"],
    ["b", "down", "c"],
    ["b", "up", "a"],
    [null, "down", "a"], // nothing selected: the first row
    [null, "up", "a"],
    ["hidden", "down", "a"], // the row left the visible list
  ])("from %s %s goes to %s", (from, direction, expected) => {
    expect(arrowKeyTarget(rows, from, direction)).toBe(expected);
  });

  it("an empty table has no target", () => expect(arrowKeyTarget([], null, "down")).toBeNull());
});
