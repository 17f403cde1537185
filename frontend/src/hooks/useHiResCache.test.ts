import { act, renderHook, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { makePages } from "../test/pages";
import type { PageEntry } from "../types/page";
import { HI_RES_LIMIT } from "../lib/hiResStore";
import { useHiResCache } from "./useHiResCache";

const rendered: number[] = [];
let failing = new Set<number>();

vi.mock("../lib/pdfRenderer", () => ({
  renderPage: async (_path: string, pageIndex: number) => {
    rendered.push(pageIndex);
    if (failing.has(pageIndex)) throw new Error("render failed");
    return { canvas: { width: 10, height: 10 }, viewport: { width: 10, height: 10 } };
  },
}));
vi.mock("../lib/canvasImages", () => ({
  canvasToPreviewBlob: async () => new Blob(["jpeg"]),
  releaseCanvas: () => {},
}));

let nextUrl = 0;
const revoked: string[] = [];

beforeEach(() => {
  rendered.length = 0;
  failing = new Set();
  revoked.length = 0;
  URL.createObjectURL = () => `blob:${nextUrl++}`;
  URL.revokeObjectURL = (url: string) => void revoked.push(url);
});
afterEach(() => vi.restoreAllMocks());

const pages = makePages(100);
/** How long a whole pass may take. */
const PASS = { timeout: 15_000 };
const idOf = (i: number) => (pages[i] as PageEntry).id;

function renderCache(previewPageId: string | null, list = pages, extra: PageEntry[] = []) {
  return renderHook(({ list, extra, id }) => useHiResCache(list, extra, id), {
    initialProps: { list, extra, id: previewPageId },
  });
}

describe("useHiResCache", () => {
  it("renders page 50 of 100 first, then alternately 49, 51 ... out to 40 and 60, and keeps 20 with the previewed one", async () => {
    const { result } = renderCache(idOf(49));
    // A pass yields to the event loop after every render: on a busy machine 21 take more than the
    // default second.
    await waitFor(() => expect(rendered).toHaveLength(21), PASS);
    const pageNumbers = rendered.map((i) => i + 1);
    expect(pageNumbers.slice(0, 5)).toEqual([50, 49, 51, 48, 52]);
    expect(pageNumbers.slice(-2)).toEqual([40, 60]);
    // The 21st render pushed the oldest render that is not the previewed page's out.
    await waitFor(() => expect(result.current.getHiResUrl(idOf(59))).not.toBeNull());
    expect(result.current.getHiResUrl(idOf(49))).not.toBeNull();
    expect(result.current.getHiResUrl(idOf(48))).toBeNull();
    const held = pages.filter((page) => result.current.getHiResUrl(page.id) !== null);
    expect(held).toHaveLength(HI_RES_LIMIT);
    expect(revoked).toHaveLength(1);
  });

  it("moving the preview abandons the pass and renders only what the new window is missing", async () => {
    const { rerender } = renderCache(idOf(49));
    await waitFor(() => expect(rendered.length).toBeGreaterThan(0));
    rerender({ list: pages, extra: [], id: idOf(70) });
    await waitFor(() => expect(rendered.at(-1)).toBe(80), PASS);
    const afterMove = rendered.slice(rendered.indexOf(70));
    expect(afterMove.slice(0, 3)).toEqual([70, 69, 71]);
    // No page was rendered twice.
    expect(new Set(rendered).size).toBe(rendered.length);
  });

  it("reaches from the end of the main list into the side panel's pages and skips failed renders", async () => {
    const short = makePages(3);
    const side = makePages(2, "/d/extra.pdf").map((page) => ({ ...page, id: `add-${page.id}` }));
    failing = new Set([0]);
    const { result } = renderCache(idOf(2), short, side);
    await waitFor(() => expect(result.current.getHiResUrl((side[1] as PageEntry).id)).not.toBeNull());
    expect(result.current.getHiResUrl((short[0] as PageEntry).id)).toBeNull();
    expect(result.current.getHiResUrl((short[2] as PageEntry).id)).not.toBeNull();
  });

  it("drops renders of entries that left the lists, and everything on clearHiRes", async () => {
    const short = makePages(5);
    const { result, rerender } = renderCache((short[2] as PageEntry).id, short);
    await waitFor(() => expect(result.current.getHiResUrl((short[4] as PageEntry).id)).not.toBeNull());
    rerender({ list: short.slice(0, 3), extra: [], id: (short[2] as PageEntry).id });
    await waitFor(() => expect(revoked).toHaveLength(2));
    act(() => result.current.clearHiRes());
    expect(revoked).toHaveLength(5);
    expect(result.current.getHiResUrl((short[2] as PageEntry).id)).toBeNull();
  });

  it("renders nothing without a preview", async () => {
    renderCache(null);
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(rendered).toEqual([]);
  });
});
