// The opened PDF files: the main PDF whose pages form the page list, the additional PDF that fills
// the side panel, the password prompt for encrypted files and closing everything again.
import { useCallback, useEffect, useRef, useState } from "react";
import { flushSync } from "react-dom";
import { toast } from "sonner";
import { clearPdfCache, decryptPdfToCache, loadPdfNatively, openFileDialog } from "../lib/commands";
import { toErrorMessage } from "../lib/errorMessage";
import { FILE_DROP } from "../lib/events";
import { listen } from "../lib/ipc";
import { pageSourceOf } from "../lib/pageEntry";
import { passwordStore } from "../lib/passwordStore";
import { passwordErrorCode, pdfDocumentStore } from "../lib/pdfDocumentStore";
import { fileNameOf, isPdfPath, pickDroppedPdf } from "../lib/pdfPaths";
import { ensurePdfJs, renderAllPages, testPdfPassword, type Size } from "../lib/pdfRenderer";
import { THUMBNAIL_SCALE } from "../lib/renderSize";
import { receiveStartupFile } from "../lib/startupFile";
import { keepThumbnailFiles, receiveThumbnails } from "../lib/thumbnailStore";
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

/** A load's thumbnails being rendered, once its pages are placed. */
interface RunningRender {
  path: string;
  isAdditional: boolean;
  superseded: boolean;
  stop: AbortController;
}

/** Marks the renders `which` picks as superseded: each stops once no list names its file. */
function supersede(renders: Iterable<RunningRender>, which: (render: RunningRender) => boolean = () => true) {
  for (const render of renders) if (which(render)) render.superseded = true;
}

/** Pages rendered so far by the latest load, for the busy overlay. */
export interface LoadProgress {
  done: number;
  total: number;
}

const WRONG_PASSWORD = "パスワードが正しくありません";
const MAIN_LOAD_FAILED = "PDFの読み込みに失敗";
const ADDITIONAL_LOAD_FAILED = "追加PDFの読み込みに失敗";

/** The toast that a file has loaded. */
const loadedMessage = (path: string, count: number, isAdditional: boolean) =>
  isAdditional
    ? `追加PDF: ${fileNameOf(path)}（${count}ページ）`
    : `${fileNameOf(path)} を読み込みました（${count}ページ）`;

/**
 * One entry per page, from the pages' sizes at scale 1; additional PDFs' ids are marked so they
 * never meet the main list's. The images follow through the thumbnail store as they are rendered.
 */
export function pageEntriesOf(path: string, sizes: Size[], idPrefix = ""): PageEntry[] {
  const sourceFileName = fileNameOf(path);
  return sizes.map((size, pageIndex) => ({
    id: `${idPrefix}${path}-${pageIndex}`,
    pageIndex,
    sourceFile: path,
    sourceFileName,
    thumbnailUrl: "",
    pageWidth: size.width,
    pageHeight: size.height,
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
  /**
   * Renders still running. One is superseded once a newer load of its list is placed or the files
   * are closed; it stops as soon as no list names its file.
   */
  const renders = useRef(new Set<RunningRender>());

  const current = useLatest({ mainFilePath, passwordPrompt, pages, additionalPages, onCloseCleanup });

  /**
   * Marks a load as running; the returned functions report its progress, let the window go once
   * its pages are placed (the overlay blocks only until then) and end it.
   */
  const beginLoad = useCallback(() => {
    const load = ++latestLoad.current;
    let blocking = true;
    const unblock = () => {
      if (blocking) setRunningLoads((n) => n - 1);
      blocking = false;
    };
    setRunningLoads((n) => n + 1);
    setLoadProgress(null);
    return {
      onProgress: (done: number, total: number) => {
        if (latestLoad.current === load) setLoadProgress({ done, total });
      },
      unblock,
      end: () => {
        unblock();
        if (latestLoad.current === load) setLoadProgress(null);
      },
    };
  }, []);

  /** The main list becomes the file's pages, placed before their images are rendered. */
  const placeMain = useCallback(
    (path: string, sizes: Size[]) => {
      setMainFilePath(path);
      setMainFileName(fileNameOf(path));
      resetPages(pageEntriesOf(path, sizes));
      setSavedPastLength(0);
    },
    [resetPages],
  );

  const placeAdditional = useCallback((path: string, sizes: Size[]) => {
    setAdditionalPages(pageEntriesOf(path, sizes, "add-"));
    setIsSidePanelOpen(true);
  }, []);

  /**
   * Renders the file's thumbnails; the pages are handed to `place` as soon as their sizes are known
   * and the window answers from then on, while the images arrive. Answers the page count. Before
   * anything is placed, the native side, which saves, is asked whether it loads the bytes a save
   * would take these pages from: its refusal is the load's error, and the open file stays.
   */
  const renderInto = useCallback(
    async (
      path: string,
      load: ReturnType<typeof beginLoad>,
      place: (path: string, sizes: Size[]) => void,
      isAdditional: boolean,
    ): Promise<number | null> => {
      const thumbnails = receiveThumbnails(path);
      const render: RunningRender = { path, isAdditional, superseded: false, stop: new AbortController() };
      // Asked while pdf.js opens the file; a refusal that comes before the sizes waits for them.
      const savable = loadPdfNatively(path);
      savable.catch(() => {});
      try {
        const images = await renderAllPages(path, THUMBNAIL_SCALE, {
          onProgress: load.onProgress,
          onSizes: async (sizes) => {
            await savable;
            supersede(renders.current, (other) => other.isAdditional === isAdditional);
            renders.current.add(render);
            // Placed means committed: the lanes may have every image by now, and the load's end keeps
            // the images of the entries the lists hold at that moment.
            flushSync(() => place(path, sizes));
            load.unblock();
          },
          onPage: (pageIndex, image) => thumbnails.put(pageIndex, image.url),
          signal: render.stop.signal,
        });
        return images.length;
      } catch (error) {
        if (render.stop.signal.aborted) return null;
        throw error;
      } finally {
        renders.current.delete(render);
        thumbnails.end();
        // A load the user closed or replaced meanwhile leaves nothing behind.
        const { pages, additionalPages } = current.current;
        keepThumbnailFiles([...pages, ...additionalPages]);
      }
    },
    [current],
  );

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
        const count = await renderInto(path, load, placeMain, false);
        if (count === null) return;
        toast.success(loadedMessage(path, count, false));
        trackFeature("pdf_load", { page_count: count });
      } catch (error) {
        failLoad(error, path, false);
      } finally {
        load.end();
      }
    },
    [beginLoad, renderInto, placeMain, trackFeature, failLoad],
  );

  const loadAdditionalPdf = useCallback(
    async (path: string) => {
      const load = beginLoad();
      try {
        const count = await renderInto(path, load, placeAdditional, true);
        if (count !== null) toast.success(loadedMessage(path, count, true));
      } catch (error) {
        failLoad(error, path, true);
      } finally {
        load.end();
      }
    },
    [beginLoad, renderInto, placeAdditional, failLoad],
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
        const count = await renderInto(filePath, load, isAdditional ? placeAdditional : placeMain, isAdditional);
        if (count !== null) toast.success(loadedMessage(filePath, count, isAdditional));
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
    [beginLoad, current, renderInto, placeAdditional, placeMain],
  );

  const handlePasswordCancel = useCallback(() => {
    setPasswordPrompt(null);
    pdfDocumentStore.sweep(); // the protected bytes were kept for the password
  }, []);

  // The renderer and the thumbnail store keep the files that an entry of either list comes from;
  // a superseded render of a file no list names stops.
  useEffect(() => {
    const entries = [...pages, ...additionalPages];
    const paths = new Set(entries.map((entry) => entry.sourceFile));
    for (const render of renders.current) if (render.superseded && !paths.has(render.path)) render.stop.abort();
    pdfDocumentStore.keepOnly(paths);
    keepThumbnailFiles(entries);
  }, [pages, additionalPages]);

  const buildPageSources = useCallback((): PageSource[] => current.current.pages.map(pageSourceOf), [current]);

  const closePdf = useCallback(async () => {
    supersede(renders.current);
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
