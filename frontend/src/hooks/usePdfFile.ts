// The opened PDF files: the main PDF whose pages form the page list, the additional PDF that fills
// the side panel, the password prompt for encrypted files and closing everything again.
import { useCallback, useEffect, useRef, useState } from "react";
import { toast } from "sonner";
import { clearPdfCache, decryptPdfToCache, openFileDialog } from "../lib/commands";
import { toErrorMessage } from "../lib/errorMessage";
import { FILE_DROP } from "../lib/events";
import { listen } from "../lib/ipc";
import { pageSourceOf } from "../lib/pageEntry";
import { passwordStore } from "../lib/passwordStore";
import { passwordErrorCode, pdfDocumentStore } from "../lib/pdfDocumentStore";
import { fileNameOf, isPdfPath, pickDroppedPdf } from "../lib/pdfPaths";
import { ensurePdfJs, renderAllPages, testPdfPassword, type PageImage } from "../lib/pdfRenderer";
import { THUMBNAIL_SCALE } from "../lib/renderSize";
import { receiveStartupFile } from "../lib/startupFile";
import type { PageEntry, PageSource } from "../types/page";
import type { TrackFeature } from "./useTelemetry";
import { useLatest } from "./useLatest";

export interface PasswordPrompt {
  filePath: string;
  fileName: string;
  /** The file was to become the additional PDF. */
  isAdditional: boolean;
  error?: string;
}

/** Pages rendered so far by the latest load, for the busy overlay. */
export interface LoadProgress {
  done: number;
  total: number;
}

const WRONG_PASSWORD = "パスワードが正しくありません";
const MAIN_LOAD_FAILED = "PDFの読み込みに失敗";
const ADDITIONAL_LOAD_FAILED = "追加PDFの読み込みに失敗";

/** One entry per page; additional PDFs' ids are marked so they never meet the main list's. */
export function pageEntriesOf(path: string, images: PageImage[], idPrefix = ""): PageEntry[] {
  const sourceFileName = fileNameOf(path);
  return images.map((image, pageIndex) => ({
    id: `${idPrefix}${path}-${pageIndex}`,
    pageIndex,
    sourceFile: path,
    sourceFileName,
    thumbnailUrl: image.url,
    pageWidth: image.realViewport.width,
    pageHeight: image.realViewport.height,
    drawingNumber: null,
  }));
}

export function usePdfFile(
  resetPages: (list: PageEntry[]) => void,
  pages: PageEntry[],
  onCloseCleanup: () => void,
  trackFeature: TrackFeature,
) {
  const [mainFilePath, setMainFilePath] = useState<string | null>(null);
  const [mainFileName, setMainFileName] = useState<string | null>(null);
  const [savedPastLength, setSavedPastLength] = useState(0);
  const [additionalPages, setAdditionalPages] = useState<PageEntry[]>([]);
  const [isSidePanelOpen, setIsSidePanelOpen] = useState(false);
  const [passwordPrompt, setPasswordPrompt] = useState<PasswordPrompt | null>(null);
  // Loads may overlap (a drop during a load): the overlay stays while any of them runs.
  const [runningLoads, setRunningLoads] = useState(0);
  const [loadProgress, setLoadProgress] = useState<LoadProgress | null>(null);
  const latestLoad = useRef(0);

  const current = useLatest({ mainFilePath, passwordPrompt, pages, onCloseCleanup });

  /** Marks a load as running; the returned functions report its progress and end it. */
  const beginLoad = useCallback(() => {
    const load = ++latestLoad.current;
    setRunningLoads((n) => n + 1);
    setLoadProgress(null);
    return {
      onProgress: (done: number, total: number) => {
        if (latestLoad.current === load) setLoadProgress({ done, total });
      },
      end: () => {
        setRunningLoads((n) => n - 1);
        if (latestLoad.current === load) setLoadProgress(null);
      },
    };
  }, []);

  const takeOverMain = useCallback(
    (path: string, images: PageImage[]) => {
      const name = fileNameOf(path);
      setMainFilePath(path);
      setMainFileName(name);
      resetPages(pageEntriesOf(path, images));
      setSavedPastLength(0);
      toast.success(`${name} を読み込みました（${images.length}ページ）`);
    },
    [resetPages],
  );

  const takeOverAdditional = useCallback((path: string, images: PageImage[]) => {
    setAdditionalPages(pageEntriesOf(path, images, "add-"));
    setIsSidePanelOpen(true);
    toast.success(`追加PDF: ${fileNameOf(path)}（${images.length}ページ）`);
  }, []);

  /** A password error opens the prompt; anything else is an error toast. The open file stays. */
  const failLoad = useCallback((error: unknown, path: string, isAdditional: boolean) => {
    const code = passwordErrorCode(error);
    if (code !== null) {
      setPasswordPrompt({
        filePath: path,
        fileName: fileNameOf(path),
        isAdditional,
        ...(code === 2 ? { error: WRONG_PASSWORD } : {}),
      });
    } else {
      toast.error(toErrorMessage(error, isAdditional ? ADDITIONAL_LOAD_FAILED : MAIN_LOAD_FAILED));
    }
  }, []);

  const loadPdf = useCallback(
    async (path: string) => {
      const load = beginLoad();
      try {
        const images = await renderAllPages(path, THUMBNAIL_SCALE, { onProgress: load.onProgress });
        takeOverMain(path, images);
        trackFeature("pdf_load", { page_count: images.length });
      } catch (error) {
        failLoad(error, path, false);
      } finally {
        load.end();
      }
    },
    [beginLoad, takeOverMain, trackFeature, failLoad],
  );

  const loadAdditionalPdf = useCallback(
    async (path: string) => {
      const load = beginLoad();
      try {
        takeOverAdditional(path, await renderAllPages(path, THUMBNAIL_SCALE, { onProgress: load.onProgress }));
      } catch (error) {
        failLoad(error, path, true);
      } finally {
        load.end();
      }
    },
    [beginLoad, takeOverAdditional, failLoad],
  );

  const chooseFile = useCallback(async (open: (path: string) => Promise<void>) => {
    let path: string | null;
    try {
      path = await openFileDialog();
    } catch (error) {
      toast.error(toErrorMessage(error, "ファイルダイアログの表示に失敗"));
      return;
    }
    if (path) await open(path);
  }, []);

  const handleOpenFile = useCallback(() => chooseFile(loadPdf), [chooseFile, loadPdf]);
  const handleAddPdf = useCallback(() => chooseFile(loadAdditionalPdf), [chooseFile, loadAdditionalPdf]);

  const handlePasswordSubmit = useCallback(
    async (password: string) => {
      const prompt = current.current.passwordPrompt;
      if (prompt === null) return;
      const { filePath, isAdditional } = prompt;
      const load = beginLoad();
      try {
        await testPdfPassword(filePath, password);
        setPasswordPrompt(null);
        await decryptPdfToCache(filePath, password);
        passwordStore.setPassword(filePath, password);
        const images = await renderAllPages(filePath, THUMBNAIL_SCALE, { onProgress: load.onProgress });
        if (isAdditional) takeOverAdditional(filePath, images);
        else takeOverMain(filePath, images);
      } catch (error) {
        if (passwordErrorCode(error) === 2) {
          setPasswordPrompt({ ...prompt, error: WRONG_PASSWORD });
        } else {
          setPasswordPrompt(null);
          toast.error(toErrorMessage(error, MAIN_LOAD_FAILED));
        }
      } finally {
        load.end();
      }
    },
    [beginLoad, current, takeOverAdditional, takeOverMain],
  );

  const handlePasswordCancel = useCallback(() => {
    setPasswordPrompt(null);
    pdfDocumentStore.sweep(); // the protected bytes were kept for the password
  }, []);

  // The renderer keeps the files that an entry of either list comes from, and no others.
  useEffect(() => {
    pdfDocumentStore.keepOnly(new Set([...pages, ...additionalPages].map((entry) => entry.sourceFile)));
  }, [pages, additionalPages]);

  const buildPageSources = useCallback((): PageSource[] => current.current.pages.map(pageSourceOf), [current]);

  const closePdf = useCallback(async () => {
    setMainFilePath(null);
    setMainFileName(null);
    resetPages([]);
    setSavedPastLength(0);
    setAdditionalPages([]);
    setIsSidePanelOpen(false);
    passwordStore.clearAll();
    try {
      await clearPdfCache();
    } catch (error) {
      console.error("[clear_pdf_cache]", error);
    }
    current.current.onCloseCleanup();
  }, [current, resetPages]);

  // The renderer first, then the files from outside: the start-up path and drops on the window.
  useEffect(() => {
    let active = true;
    const stops: (() => void)[] = [];
    ensurePdfJs()
      .catch((error: unknown) => console.error("[pdf.js]", error))
      .finally(() => {
        if (!active) return;
        stops.push(
          receiveStartupFile((path) => {
            if (path !== "" && isPdfPath(path)) {
              loadPdf(path).catch((error: unknown) => console.error("[open-file-from-args]", error));
            }
          }),
          listen<unknown>(FILE_DROP, (payload) => {
            const path = pickDroppedPdf(payload);
            if (path === null) return;
            void (current.current.mainFilePath === null ? loadPdf(path) : loadAdditionalPdf(path));
          }),
        );
      });
    return () => {
      active = false;
      for (const stop of stops) stop();
    };
  }, [loadPdf, loadAdditionalPdf, current]);

  return {
    mainFilePath,
    setMainFilePath,
    mainFileName,
    setMainFileName,
    isPdfLoading: runningLoads > 0,
    loadProgress,
    savedPastLength,
    setSavedPastLength,
    additionalPages,
    setAdditionalPages,
    isSidePanelOpen,
    setIsSidePanelOpen,
    passwordPrompt,
    loadPdf,
    handleOpenFile,
    handleAddPdf,
    handlePasswordSubmit,
    handlePasswordCancel,
    buildPageSources,
    closePdf,
  };
}
