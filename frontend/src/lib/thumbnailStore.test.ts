import { act, renderHook } from "@testing-library/react";
import { beforeEach, describe, expect, it } from "vitest";
import { keepThumbnailFiles, receiveThumbnails, thumbnailOf, useThumbnail, useThumbnailStore } from "./thumbnailStore";

const entry = (sourceFile: string, pageIndex: number, thumbnailUrl = "") => ({ sourceFile, pageIndex, thumbnailUrl });
let revoked: string[] = [];

beforeEach(() => {
  revoked = [];
  URL.revokeObjectURL = (url: string) => void revoked.push(url);
  useThumbnailStore.setState({ urls: new Map() });
});

describe("thumbnail store", () => {
  it("answers an entry's own image, else the one rendered for its file and page, else nothing", () => {
    const images = receiveThumbnails("/a.pdf");
    images.put(0, "blob:a0");
    images.end();
    expect(
      [entry("/a.pdf", 0, "blob:own"), entry("/a.pdf", 0), entry("/a.pdf", 1), entry("/b.pdf", 0)].map(thumbnailOf),
    ).toEqual(["blob:own", "blob:a0", "", ""]);
  });

  it("shows an image in the card that waits for it, also for a copy of the entry made before", () => {
    const { result } = renderHook(() => [useThumbnail(entry("/a.pdf", 3)), useThumbnail(undefined)]);
    expect(result.current).toEqual(["", ""]);
    const images = receiveThumbnails("/a.pdf");
    act(() => images.put(3, "blob:a3"));
    expect(result.current).toEqual(["blob:a3", ""]);
    images.end();
  });

  it("keeps the files the lists name and those still loading; an image a list took over stays", () => {
    const a = receiveThumbnails("/a.pdf");
    const b = receiveThumbnails("/b.pdf");
    a.put(0, "blob:a0");
    a.put(1, "blob:a1");
    b.put(0, "blob:b0");
    a.end();
    keepThumbnailFiles([]);
    expect(revoked).toEqual(["blob:a0", "blob:a1"]);
    expect(thumbnailOf(entry("/b.pdf", 0))).toBe("blob:b0");
    b.end();
    keepThumbnailFiles([entry("/c.pdf", 0, "blob:b0")]);
    expect(thumbnailOf(entry("/b.pdf", 0))).toBe("");
    expect(revoked).not.toContain("blob:b0");
  });
});
