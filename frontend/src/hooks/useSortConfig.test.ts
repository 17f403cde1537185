import { act, renderHook, waitFor } from "@testing-library/react";
import { toast } from "sonner";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { checkUnclassified, getPageRuleMatches, getSortConfig, saveSortConfig } from "../lib/commands";
import { makePages } from "../test/pages";
import type { AppConfig } from "../types/config";
import type { PageEntry } from "../types/page";
import { useSortConfig } from "./useSortConfig";

vi.mock("sonner", () => ({ toast: { success: vi.fn(), error: vi.fn(), info: vi.fn() } }));
vi.mock("../lib/commands", () => ({
  getSortConfig: vi.fn(),
  saveSortConfig: vi.fn(),
  checkUnclassified: vi.fn(),
  getPageRuleMatches: vi.fn(),
}));

const stored = {
  sort_rules: [{ prefix: "A", sub: null, suffix_filter: null, label: "意匠", pattern: null }],
  ocr_region: { x: 0.75, y: 0.85, w: 0.25, h: 0.15 },
  export_template: "{filename}_sorted",
} as AppConfig;

beforeEach(() => {
  vi.clearAllMocks();
  vi.mocked(getSortConfig).mockResolvedValue(stored);
  vi.mocked(saveSortConfig).mockResolvedValue(null);
  vi.mocked(checkUnclassified).mockResolvedValue([]);
  vi.mocked(getPageRuleMatches).mockResolvedValue([]);
});

function renderConfig(pages: PageEntry[]) {
  return renderHook(({ list }) => useSortConfig(list), { initialProps: { list: pages } });
}

describe("useSortConfig", () => {
  it("saves the whole record with the change merged in, and keeps the record when a save fails", async () => {
    const { result } = renderConfig([]);
    await waitFor(() => expect(result.current.config).toBe(stored));
    const region = { x: 0, y: 0, w: 1, h: 1 };
    await act(() => result.current.handleSaveOcrRegion(region));
    await act(() => result.current.handleSaveSettings({ check_updates: false }));
    expect(vi.mocked(saveSortConfig).mock.calls[1]![0]).toEqual({
      ...stored,
      ocr_region: region,
      check_updates: false,
    });
    expect(toast.success).toHaveBeenCalledWith("OCR設定を保存しました");

    vi.mocked(saveSortConfig).mockRejectedValueOnce("ソート設定の書き込みに失敗: disk full");
    await act(() => result.current.handleSaveSortRules([]));
    expect(result.current.config?.sort_rules).toEqual(stored.sort_rules);
    expect(toast.error).toHaveBeenCalledWith("ソート設定の書き込みに失敗: disk full");
  });

  it("does nothing before the record has arrived", async () => {
    vi.mocked(getSortConfig).mockReturnValue(new Promise(() => {}));
    const { result } = renderConfig([]);
    await act(() => result.current.handleSaveSortRules([]));
    expect(saveSortConfig).not.toHaveBeenCalled();
    expect(toast.success).not.toHaveBeenCalled();
  });

  it("asks both rule queries for every new list; an empty list asks nothing", async () => {
    const pages = makePages(2).map((page, i) => ({ ...page, drawingNumber: i === 0 ? "A-1" : "" }));
    vi.mocked(checkUnclassified).mockResolvedValue([pages[1]!.id]);
    vi.mocked(getPageRuleMatches).mockResolvedValue([
      [pages[0]!.id, 0],
      [pages[1]!.id, null],
    ]);
    const { result, rerender } = renderConfig(pages);
    await waitFor(() => expect(result.current.pageRuleMap.get(pages[0]!.id)).toBe(0));
    expect(vi.mocked(checkUnclassified).mock.lastCall![0]).toEqual([
      [pages[0]!.id, "A-1"],
      [pages[1]!.id, null],
    ]);
    expect([...result.current.unclassifiedIds]).toEqual([pages[1]!.id]);

    const calls = vi.mocked(checkUnclassified).mock.calls.length;
    rerender({ list: [] });
    expect(result.current.pageRuleMap.size).toBe(0);
    expect(checkUnclassified).toHaveBeenCalledTimes(calls);
  });

  it("drops the answers of a refresh that a newer one replaced", async () => {
    const pages = makePages(1);
    let answerOld: (ids: string[]) => void = () => {};
    vi.mocked(checkUnclassified)
      .mockReturnValueOnce(new Promise((resolve) => (answerOld = resolve)))
      .mockResolvedValue([]);
    const { result, rerender } = renderConfig(pages);
    rerender({ list: [{ ...pages[0]!, drawingNumber: "A-9" }] });
    await waitFor(() => expect(result.current.config).toBe(stored));
    await act(async () => answerOld([pages[0]!.id]));
    expect(result.current.unclassifiedIds.size).toBe(0);
  });

  it("asks again only for a changed question, and keeps its collections for the same answer", async () => {
    const pages = makePages(2).map((page) => ({ ...page, drawingNumber: "A-1" }));
    vi.mocked(checkUnclassified).mockResolvedValue([pages[1]!.id]);
    vi.mocked(getPageRuleMatches).mockResolvedValue([
      [pages[0]!.id, 0],
      [pages[1]!.id, null],
    ]);
    const { result, rerender } = renderConfig(pages);
    await waitFor(() => expect(result.current.config).toBe(stored));
    await waitFor(() => expect(result.current.pageRuleMap.size).toBe(2));
    const { unclassifiedIds, pageRuleMap } = result.current;
    const asked = vi.mocked(checkUnclassified).mock.calls.length;

    // A save renumbers the pages: the same ids with the same numbers ask nothing.
    rerender({ list: pages.map((page, i) => ({ ...page, pageIndex: 1 - i })) });
    expect(checkUnclassified).toHaveBeenCalledTimes(asked);
    // A changed number asks again; the same answer keeps the collections the views hold.
    rerender({ list: pages.map((page) => ({ ...page, drawingNumber: "A-2" })) });
    await waitFor(() => expect(getPageRuleMatches).toHaveBeenCalledTimes(asked + 1));
    await act(async () => {});
    expect(result.current.unclassifiedIds).toBe(unclassifiedIds);
    expect(result.current.pageRuleMap).toBe(pageRuleMap);
    // After the list is emptied the same question is asked again.
    rerender({ list: [] });
    rerender({ list: pages });
    await waitFor(() => expect(result.current.unclassifiedIds.size).toBe(1));
  });
});
