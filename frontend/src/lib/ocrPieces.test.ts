import { describe, expect, it } from "vitest";
import { makePages } from "../test/pages";
import { settingsFromConfig, zoomFromField } from "./appSettings";
import { toCorrectionPattern } from "./correctionPattern";
import { cropRect } from "./cropRect";
import { groupBySourceFile, withOcrResult } from "./ocrRun";
import { regionFromDrag } from "./regionDrag";
import { matchCounts, updateRule, newRule } from "./ruleEdits";

describe("groupBySourceFile", () => {
  it("sends the first-seen file first with its pages in list order; a repeated page is read twice", () => {
    const [a0, a1] = makePages(2, "/d/a.pdf");
    const [b0, , b2] = makePages(3, "/d/b.pdf");
    const list = [b2!, a1!, b0!, a0!, b2!];
    expect(groupBySourceFile(list)).toEqual([
      { sourceFile: "/d/b.pdf", indices: [0, 2, 4], pageIndices: [2, 0, 2] },
      { sourceFile: "/d/a.pdf", indices: [1, 3], pageIndices: [1, 0] },
    ]);
    expect(groupBySourceFile([])).toEqual([]);
  });
});

describe("withOcrResult", () => {
  const [page] = makePages(1);
  it.each([
    ["a read number", { text: "A-101", raw: "A-1O1", confidence: 0.9 }, "A-101", "A-1O1"],
    ["empty texts mean not read", { text: "", raw: "", confidence: 0 }, null, undefined],
    ["corrected away to nothing", { text: "", raw: "~", confidence: 0.2 }, null, "~"],
  ])("%s", (_name, result, drawingNumber, ocrRaw) => {
    const entry = withOcrResult({ ...page!, ocrRaw: "old", drawingNumber: "OLD" }, result);
    expect(entry.drawingNumber).toBe(drawingNumber);
    expect(entry.ocrRaw).toBe(ocrRaw);
    expect("ocrRaw" in entry).toBe(ocrRaw !== undefined);
    expect(entry.ocrConfidence).toBe(result.confidence);
    expect(entry.id).toBe(page!.id);
  });
});

describe("toCorrectionPattern", () => {
  it.each([
    ["AB-1234", "@@-####"],
    ["a1 b2", "@# @#"],
    ["ＡＢ－１２", "ＡＢ－１２"],
    ["図番A-01", "図番@-##"],
    ["", ""],
  ])("%s gives %s", (text, pattern) => expect(toCorrectionPattern(text)).toBe(pattern));
});

describe("regionFromDrag", () => {
  const expected = { x: 0.2, y: 0.3, w: 0.4, h: 0.5 };
  it.each([
    ["down right", { x: 0.2, y: 0.3 }, { x: 0.6, y: 0.8 }],
    ["up left", { x: 0.6, y: 0.8 }, { x: 0.2, y: 0.3 }],
    ["down left", { x: 0.6, y: 0.3 }, { x: 0.2, y: 0.8 }],
    ["up right", { x: 0.2, y: 0.8 }, { x: 0.6, y: 0.3 }],
  ])("a drag %s gives the same rectangle", (_name, start, end) => {
    const region = regionFromDrag(start, end);
    for (const key of ["x", "y", "w", "h"] as const) expect(region[key]).toBeCloseTo(expected[key]);
  });
  it("clamps the pointer to the preview", () => {
    expect(regionFromDrag({ x: 0.5, y: 0.5 }, { x: 1.7, y: -0.4 })).toEqual({ x: 0.5, y: 0, w: 0.5, h: 0.5 });
  });
});

describe("cropRect", () => {
  it("floors each value on its own", () => {
    // Right edge 0.35 * 10 = 3.5 floors to 3, yet the width is floor(0.25 * 10) = 2, not 3 - 1.
    expect(cropRect({ x: 0.1, y: 0.15, w: 0.25, h: 0.05 }, 10, 20)).toEqual({ left: 1, top: 3, width: 2, height: 1 });
    expect(cropRect({ x: 0.5, y: 0.5, w: 0.001, h: 0.5 }, 100, 100).width).toBe(0);
  });
});

describe("application settings fields", () => {
  it.each([
    ["5", 3],
    ["0", 1],
    ["0.2", 0.5],
    ["", 1],
    ["abc", 1],
    ["1.7", 1.7],
  ])("the zoom field %j stands for %d", (text, zoom) => expect(zoomFromField(text)).toBe(zoom));

  it("empty texts and missing fields take their defaults; false flags stay", () => {
    expect(settingsFromConfig({ export_template: "", default_view_mode: "", check_updates: false })).toEqual({
      export_template: "{filename}_sorted",
      backup_on_overwrite: true,
      auto_sort_after_ocr: true,
      default_view_mode: "grid",
      default_zoom_level: 1,
      check_updates: false,
      password_on_save: false,
    });
  });
});

describe("rule edits", () => {
  it.each([
    ["prefix", "ab", { prefix: "AB" }],
    ["sub", "", { sub: null }],
    ["suffix_filter", "01+", { suffix_filter: "01+" }],
    ["suffix_filter", "", { suffix_filter: null }],
    ["label", "", { label: "" }],
    ["pattern", "", { pattern: "" }],
  ] as const)("%s = %j", (field, value, change) =>
    expect(updateRule({ ...newRule(), sub: "x", suffix_filter: "y" }, field, value)).toMatchObject(change),
  );

  it("counts pages per matched rule index", () => {
    const counts = matchCounts(
      new Map([
        ["a", 0],
        ["b", null],
        ["c", 0],
        ["d", 2],
      ]),
    );
    expect([...counts]).toEqual([
      [0, 2],
      [2, 1],
    ]);
  });
});
