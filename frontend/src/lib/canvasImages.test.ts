import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { keepThumbnailsOf } from "./canvasImages";

const entries = (...urls: string[]) => urls.map((thumbnailUrl) => ({ thumbnailUrl }));

describe("keepThumbnailsOf", () => {
  // jsdom has no object URLs.
  const revoke = vi.fn<(url: string) => void>();
  beforeEach(() => {
    URL.revokeObjectURL = revoke;
  });
  afterEach(() => {
    keepThumbnailsOf([]);
    revoke.mockReset();
  });

  it("revokes a thumbnail only once every list that named it has let it go", () => {
    const steps: [string, (readonly { thumbnailUrl: string }[])[], string[]][] = [
      ["a load shows its pages", [entries("blob:a1", "blob:a2")], []],
      ["a page removed stays in the undo step", [entries("blob:a1", "blob:a2"), entries("blob:a1")], []],
      ["a side panel is opened", [entries("blob:a1"), entries("blob:s1")], ["blob:a2"]],
      ["a page copied from the side panel", [entries("blob:a1", "blob:s1"), []], []],
      ["data URLs are never revoked", [entries("data:image/png;base64,AA")], ["blob:a1", "blob:s1"]],
    ];
    for (const [, lists, revoked] of steps) {
      revoke.mockClear();
      keepThumbnailsOf(lists);
      expect(revoke.mock.calls.map(([url]) => url).sort()).toEqual(revoked);
    }
  });

  it("leaves alone a thumbnail no list has named yet (a load still running)", () => {
    keepThumbnailsOf([entries("blob:old")]);
    keepThumbnailsOf([entries("blob:old")]); // "blob:new" exists but is not in a list yet
    expect(revoke).not.toHaveBeenCalled();
    keepThumbnailsOf([entries("blob:new")]);
    expect(revoke.mock.calls).toEqual([["blob:old"]]);
  });
});
