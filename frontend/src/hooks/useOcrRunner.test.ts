import { act, renderHook } from "@testing-library/react";
import { toast } from "sonner";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { runOcr, runOcrBatch, sortPages } from "../lib/commands";
import { renderRegionCrops } from "../lib/pdfRenderer";
import { makePages } from "../test/pages";
import type { AppConfig } from "../types/config";
import type { PageEntry } from "../types/page";
import { useOcrRunner } from "./useOcrRunner";
import { usePageEditLock } from "./usePageEditLock";
import { usePageHistory } from "./usePageHistory";
import { usePageOperations } from "./usePageOperations";

vi.mock("sonner", () => ({ toast: { success: vi.fn(), error: vi.fn(), info: vi.fn() } }));
vi.mock("../lib/commands", () => ({ runOcr: vi.fn(), runOcrBatch: vi.fn(), sortPages: vi.fn() }));
vi.mock("../lib/pdfRenderer", () => ({ renderRegionCrops: vi.fn() }));

const region = { x: 0.75, y: 0.85, w: 0.25, h: 0.15 };
const config = { ocr_region: region, auto_sort_after_ocr: true } as AppConfig;

/** Crops are named after their file and page; the batch reads each crop's name as its text. */
function answerByCropName() {
  vi.mocked(renderRegionCrops).mockImplementation(async (path, indices, _region, _scale, onCropped) =>
    indices.map((index, i) => {
      onCropped?.(i + 1);
      return `${path.slice(3, 4).toUpperCase()}-${index}`;
    }),
  );
  vi.mocked(runOcrBatch).mockImplementation(async (images) =>
    images.map((image) => ({ text: image.endsWith("-0") ? "" : image, raw: image, confidence: 0.9 })),
  );
}

function renderRunner(pages: PageEntry[], mainFilePath: string | null = "/d/b.pdf") {
  const trackOcrBatch = vi.fn();
  const trackFeature = vi.fn();
  const renders = { count: 0 };
  const hook = renderHook(() => {
    renders.count += 1;
    // Composed as the main page does: edits go through the lock, the run through the history.
    const history = usePageHistory<PageEntry>(pages);
    const edits = usePageEditLock(history);
    const { handleAutoSort } = usePageOperations(history.state, edits.set, trackFeature);
    const runner = useOcrRunner({
      pages: history.state,
      setPages: history.set,
      config,
      mainFilePath,
      trackOcrBatch,
      onOcrComplete: handleAutoSort,
      onRunningChange: edits.lock,
    });
    return { history, edits, runner, handleAutoSort };
  });
  return { ...hook, trackOcrBatch, trackFeature, renders };
}

const numbers = (pages: PageEntry[]) => pages.map((page) => page.drawingNumber);

beforeEach(() => vi.clearAllMocks());

describe("full OCR run", () => {
  const [a0, a1] = makePages(2, "/d/a.pdf");
  const [b0, b1] = makePages(2, "/d/b.pdf");
  const list = [b1!, a1!, b0!, a0!];

  it("sends one batch per file, first-seen file first, and records one history step", async () => {
    answerByCropName();
    vi.mocked(sortPages).mockResolvedValue([3, 2, 1, 0]);
    const { result, trackOcrBatch } = renderRunner(list);
    await act(() => result.current.runner.handleRunOcr({ skipAutoSort: true }));

    expect(vi.mocked(renderRegionCrops).mock.calls.map((call) => call.slice(0, 4))).toEqual([
      ["/d/b.pdf", [1, 0], region, 3],
      ["/d/a.pdf", [1, 0], region, 3],
    ]);
    expect(vi.mocked(runOcrBatch).mock.calls).toEqual([[["B-1", "B-0"]], [["A-1", "A-0"]]]);
    expect(numbers(result.current.history.state)).toEqual(["B-1", "A-1", null, null]);
    expect(result.current.history.pastLength).toBe(1);
    expect(result.current.runner.ocrStatus).toBe("done");
    expect(trackOcrBatch).toHaveBeenCalledWith(expect.any(Array), [1, 0, 1, 0]);
    expect(sortPages).not.toHaveBeenCalled();
    expect(toast.success).toHaveBeenCalledWith("OCR完了");

    act(() => result.current.history.undo());
    expect(numbers(result.current.history.state)).toEqual([null, null, null, null]);
  });

  it("is followed by the automatic sort as a second step; undo takes back the order, then the numbers", async () => {
    answerByCropName();
    vi.mocked(sortPages).mockResolvedValue([1, 0, 3, 2]);
    const { result } = renderRunner(list);
    await act(() => result.current.runner.handleRunOcr());

    expect(vi.mocked(sortPages).mock.calls[0]![0]).toEqual([
      [0, "B-1"],
      [1, "A-1"],
      [2, null],
      [3, null],
    ]);
    expect(numbers(result.current.history.state)).toEqual(["A-1", "B-1", null, null]);
    act(() => result.current.history.undo());
    expect(numbers(result.current.history.state)).toEqual(["B-1", "A-1", null, null]);
    act(() => result.current.history.undo());
    expect(numbers(result.current.history.state)).toEqual([null, null, null, null]);
  });

  it("refuses edits of the list while the run reads, and lets the sort after it through", async () => {
    answerByCropName();
    let answer: () => void = () => {};
    vi.mocked(runOcrBatch).mockImplementationOnce(
      (images) =>
        new Promise((resolve) => {
          answer = () => resolve(images.map((image) => ({ text: image, raw: image, confidence: 1 })));
        }),
    );
    vi.mocked(sortPages).mockResolvedValue([3, 2, 1, 0]);
    const { result } = renderRunner(list);
    let run: Promise<void> = Promise.resolve();
    act(() => {
      run = result.current.runner.handleRunOcr();
    });
    await vi.waitFor(() => expect(runOcrBatch).toHaveBeenCalled());
    expect(result.current.runner.ocrStatus).toBe("running");
    expect(result.current.runner.ocrProgress.get()).toEqual({ done: 2, total: 4 });
    act(() => result.current.edits.set([]));
    act(() => result.current.edits.undo());
    expect(result.current.history.state).toBe(list);
    await act(async () => {
      answer();
      await run;
    });
    expect(result.current.history.pastLength).toBe(2);
    expect(result.current.history.state.map((page) => page.id)).toEqual([...list].reverse().map((page) => page.id));
  });

  it("moves its progress without drawing its user again", async () => {
    const files: { step: () => void; finish: () => void }[] = [];
    vi.mocked(renderRegionCrops).mockImplementation(
      (_path, indices, _region, _scale, onCropped) =>
        new Promise((resolve) => {
          files.push({ step: () => onCropped?.(1), finish: () => resolve(indices.map(() => "")) });
        }),
    );
    vi.mocked(runOcrBatch).mockImplementation(async (images) =>
      images.map(() => ({ text: "", raw: "", confidence: 0 })),
    );
    const { result, renders } = renderRunner(list);
    let run: Promise<void> = Promise.resolve();
    act(() => {
      run = result.current.runner.handleRunOcr({ skipAutoSort: true });
    });
    await vi.waitFor(() => expect(files).toHaveLength(1));
    const source = result.current.runner.ocrProgress;
    const seen: unknown[] = [];
    const stop = source.subscribe(() => seen.push(source.get()));
    const drawn = renders.count;
    act(() => {
      files[0]!.step();
      files[0]!.step();
    });
    expect(renders.count).toBe(drawn);
    expect(seen).toEqual([
      { done: 1, total: 4 },
      { done: 2, total: 4 },
    ]);
    stop();
    await act(async () => {
      files[0]!.finish();
      await vi.waitFor(() => expect(files).toHaveLength(2));
      files[1]!.finish();
      await run;
    });
    expect(source.get()).toBeNull();
  });

  it("a failure in any batch leaves the list as it was and reports an error", async () => {
    answerByCropName();
    vi.mocked(runOcrBatch).mockResolvedValueOnce([
      { text: "B-1", raw: "B-1", confidence: 1 },
      { text: "B-0", raw: "B-0", confidence: 1 },
    ]);
    vi.mocked(runOcrBatch).mockRejectedValueOnce("model missing");
    const { result } = renderRunner(list);
    await act(() => result.current.runner.handleRunOcr());
    expect(result.current.runner.ocrStatus).toBe("error");
    expect(result.current.history.pastLength).toBe(0);
    expect(toast.error).toHaveBeenCalledWith("OCRエラーしました");
  });

  it("does not start without an open PDF, and never twice at once", async () => {
    answerByCropName();
    const closed = renderRunner(list, null);
    await act(() => closed.result.current.runner.handleRunOcr());
    expect(renderRegionCrops).not.toHaveBeenCalled();

    const { result } = renderRunner(list);
    await act(async () => {
      const first = result.current.runner.handleRunOcr();
      const second = result.current.runner.handleRunOcr();
      await Promise.all([first, second]);
    });
    expect(runOcrBatch).toHaveBeenCalledTimes(2);
  });

  it("a test read crops the given rectangle of the page at that position and writes nothing", async () => {
    vi.mocked(renderRegionCrops).mockResolvedValue(["png"]);
    vi.mocked(runOcr).mockResolvedValue({ text: "A-1", raw: "A-l", confidence: 0.5 });
    const { result } = renderRunner(list);
    const other = { x: 0, y: 0, w: 0.5, h: 0.5 };
    await expect(result.current.runner.handleTestOcr(other, 1)).resolves.toEqual({ text: "A-1", raw: "A-l" });
    expect(renderRegionCrops).toHaveBeenCalledWith("/d/a.pdf", [1], other, 3);
    expect(result.current.history.pastLength).toBe(0);

    const closed = renderRunner(list, null);
    await expect(closed.result.current.runner.handleTestOcr(other, 0)).rejects.toThrow("PDF未読み込み");
  });
});

describe("automatic sort", () => {
  it("without any drawing number only tells the user to run OCR first", async () => {
    const { result } = renderRunner(makePages(3));
    await act(() => result.current.handleAutoSort({ type: "click" }));
    expect(toast.info).toHaveBeenCalledWith("まずOCRを実行してから自動ソートしてください");
    expect(sortPages).not.toHaveBeenCalled();
  });

  it("applies the native order in one step; an answer that is no permutation changes nothing", async () => {
    const pages = makePages(3).map((page, i) => ({ ...page, drawingNumber: `X-${i}` }));
    vi.mocked(sortPages).mockResolvedValueOnce([2, 0, 1]).mockResolvedValueOnce([0, 0, 1]);
    const { result, trackFeature } = renderRunner(pages);
    await act(() => result.current.handleAutoSort());
    expect(numbers(result.current.history.state)).toEqual(["X-2", "X-0", "X-1"]);
    expect(trackFeature).toHaveBeenCalledWith("sort", { page_count: 3 });
    await act(() => result.current.handleAutoSort());
    expect(result.current.history.pastLength).toBe(1);
    expect(toast.error).toHaveBeenCalledWith("ソートに失敗しました");
  });
});
