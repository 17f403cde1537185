import { describe, expect, it } from "vitest";
import { fileNameOf, folderOf, pickDroppedPdf } from "./pdfPaths";

describe("fileNameOf", () => {
  it.each([
    ["/home/user/図面/mervane plan.pdf", "mervane plan.pdf"],
    ["C:\\drawings\\set.pdf", "set.pdf"],
    ["mixed/folder\\sheet.PDF", "sheet.PDF"],
    ["set.pdf", "set.pdf"],
    ["/folder/", "/folder/"],
    ["", ""],
  ])("%s -> %s", (path, name) => {
    expect(fileNameOf(path)).toBe(name);
  });
});

describe("folderOf", () => {
  it.each([
    ["/home/user/図面/mervane plan.pdf", "/home/user/図面"],
    ["/set.pdf", "/"],
    ["set.pdf", null],
  ])("%s -> %s", (path, folder) => {
    expect(folderOf(path)).toBe(folder);
  });
});

describe("pickDroppedPdf", () => {
  it.each([
    {
      name: "the first PDF among the dropped files",
      paths: ["/a/notes.txt", "/a/one.pdf", "/a/two.pdf"],
      want: "/a/one.pdf",
    },
    { name: "an upper-case extension", paths: ["/a/SHEET.PDF"], want: "/a/SHEET.PDF" },
    { name: "no PDF at all", paths: ["/a/notes.txt", "/a/pdf"], want: null },
    { name: "no paths", paths: [], want: null },
    { name: "a name that only contains .pdf", paths: ["/a/x.pdf.zip"], want: null },
  ])("$name", ({ paths, want }) => {
    expect(pickDroppedPdf({ paths, position: { x: 0, y: 0 } })).toBe(want);
  });

  it("ignores payloads without a path list", () => {
    expect(pickDroppedPdf(null)).toBeNull();
    expect(pickDroppedPdf({ paths: "/a/one.pdf" })).toBeNull();
    expect(pickDroppedPdf({ paths: [42, "/a/b.pdf"] })).toBe("/a/b.pdf");
  });
});
