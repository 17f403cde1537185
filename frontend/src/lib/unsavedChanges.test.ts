import { describe, expect, it } from "vitest";
import { hasUnsavedChanges } from "./unsavedChanges";

describe("hasUnsavedChanges", () => {
  it.each([
    ["no file open, even with history", null, 3, 0, false],
    ["just loaded", "/d/a.pdf", 0, 0, false],
    ["one change", "/d/a.pdf", 1, 0, true],
    ["undone back to the loaded list", "/d/a.pdf", 0, 0, false],
  ])("%s", (_case, path, pastLength, savedPastLength, expected) => {
    expect(hasUnsavedChanges(path, pastLength, savedPastLength)).toBe(expected);
  });
});
