// The full OCR run over the page list and the test read of one page from the settings view.
import { useCallback, useState, useSyncExternalStore } from "react";
import { toast } from "sonner";
import { runOcr, runOcrBatch } from "../lib/commands";
import { toErrorMessage } from "../lib/errorMessage";
import { groupBySourceFile, withOcrResult } from "../lib/ocrRun";
import { renderRegionCrops } from "../lib/pdfRenderer";
import { setOcrStatus, useWorkArea } from "../lib/workAreaStore";
import type { AppConfig, OcrRegion } from "../types/config";
import type { OcrResult, OcrStatus } from "../types/ocr";
import type { PageEntry } from "../types/page";

export interface OcrRunOptions {
  /** Given by the settings view: the order stays as it is after the run. */
  skipAutoSort?: boolean;
}

/** Pages whose crops are made so far, of all pages of the run. */
export interface OcrProgress {
  done: number;
  total: number;
}

/**
 * The progress of the run under way, kept out of the page's state: a step redraws only the overlay
 * that shows it, not the page with its whole grid (150 redraws of the page for 150 crops, each
 * waited for by the next crop's rendering on the same thread).
 */
export interface OcrProgressSource {
  get: () => OcrProgress | null;
  subscribe: (onChange: () => void) => () => void;
}

function createProgressSource(): OcrProgressSource & { set: (progress: OcrProgress | null) => void } {
  let current: OcrProgress | null = null;
  const listeners = new Set<() => void>();
  return {
    get: () => current,
    set(progress) {
      current = progress;
      for (const listener of listeners) listener();
    },
    subscribe(onChange) {
      listeners.add(onChange);
      return () => listeners.delete(onChange);
    },
  };
}

/** The progress of `source`, redrawing the caller at each step. */
export function useOcrProgress(source: OcrProgressSource): OcrProgress | null {
  return useSyncExternalStore(source.subscribe, source.get, source.get);
}

/** The text of a test read; the confidence is not shown. */
export type TestOcrResult = Pick<OcrResult, "text" | "raw">;

interface OcrRunnerArgs {
  pages: PageEntry[];
  /** The history-recording setter: the run's result is one step. */
  setPages: (pages: PageEntry[]) => void;
  config: AppConfig | null;
  mainFilePath: string | null;
  trackOcrBatch: (results: OcrResult[], pageIndices: number[]) => void;
  onOcrComplete?: (pages: PageEntry[]) => void;
  /** Told when a run starts and, before its result is applied, when it ends. */
  onRunningChange?: (running: boolean) => void;
}

const CROP_SCALE = 3;

// Read from the store, not from a render: a second start at once is refused.
const isRunning = () => useWorkArea.getState().ocrStatus === "running";

export function useOcrRunner({
  pages,
  setPages,
  config,
  mainFilePath,
  trackOcrBatch,
  onOcrComplete,
  onRunningChange,
}: OcrRunnerArgs) {
  // The status is the work area's, where the toolbar and the status bar read it.
  const ocrStatus: OcrStatus = useWorkArea((state) => state.ocrStatus);
  const [progress] = useState(createProgressSource);

  const handleRunOcr = useCallback(
    async (options: OcrRunOptions = {}) => {
      if (pages.length === 0 || config === null || mainFilePath === null || isRunning()) return;
      onRunningChange?.(true);
      setOcrStatus("running");
      progress.set({ done: 0, total: pages.length });
      // The saved rectangle, never one being edited in the settings view.
      const region = config.ocr_region;
      const next = [...pages];
      const results: OcrResult[] = [];
      const pageIndices: number[] = [];
      let done = 0;
      try {
        for (const group of groupBySourceFile(pages)) {
          const images = await renderRegionCrops(group.sourceFile, group.pageIndices, region, CROP_SCALE, () => {
            done += 1;
            progress.set({ done, total: pages.length });
          });
          const answers = await runOcrBatch(images);
          group.indices.forEach((position, i) => {
            const result = answers[i];
            const page = next[position];
            if (result === undefined || page === undefined) throw new Error("OCR results do not match the batch");
            next[position] = withOcrResult(page, result);
            results.push(result);
            pageIndices.push(page.pageIndex);
          });
        }
      } catch (error) {
        setOcrStatus("error");
        toast.error(toErrorMessage(error, "OCRエラー"));
        return;
      } finally {
        onRunningChange?.(false);
        progress.set(null);
      }
      setPages(next);
      trackOcrBatch(results, pageIndices);
      setOcrStatus("done");
      toast.success("OCR完了");
      if (options.skipAutoSort !== true) onOcrComplete?.(next);
    },
    [pages, config, mainFilePath, progress, setPages, trackOcrBatch, onOcrComplete, onRunningChange],
  );

  const handleTestOcr = useCallback(
    async (region: OcrRegion, position: number): Promise<TestOcrResult> => {
      const page = pages[position];
      if (mainFilePath === null || page === undefined) throw new Error("PDF未読み込み");
      // The same crop rendering as the full run, so a test reads exactly what the run will read.
      const [image = ""] = await renderRegionCrops(page.sourceFile, [page.pageIndex], region, CROP_SCALE);
      const { text, raw } = await runOcr(image);
      return { text, raw };
    },
    [pages, mainFilePath],
  );

  const ocrProgress: OcrProgressSource = progress;
  return { ocrStatus, ocrProgress, handleRunOcr, handleTestOcr };
}
