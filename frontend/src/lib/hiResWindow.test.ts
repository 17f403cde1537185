import { describe, expect, it } from "vitest";
import { hiResWindow } from "./hiResWindow";

describe("hiResWindow", () => {
  it.each([
    {
      name: "page 50 of 100: the previewed page, then alternately before and after, out to 10 each way",
      d: 49,
      length: 100,
      want: [49, 48, 50, 47, 51, 46, 52, 45, 53, 44, 54, 43, 55, 42, 56, 41, 57, 40, 58, 39, 59],
    },
    { name: "the first page reaches forward only", d: 0, length: 100, want: [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10] },
    {
      name: "near the end, positions past the list are left out",
      d: 98,
      length: 100,
      want: [98, 97, 99, 96, 95, 94, 93, 92, 91, 90, 89, 88],
    },
    { name: "a short list", d: 1, length: 3, want: [1, 0, 2] },
    { name: "a page that is not in the list", d: -1, length: 5, want: [] },
  ])("$name", ({ d, length, want }) => {
    expect(hiResWindow(d, length)).toEqual(want);
  });
});
