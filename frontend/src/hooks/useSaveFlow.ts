// Saving the page list: over the opened file or under a new name, with the opened file's password,
// one typed into the password dialog, or none; afterwards the list describes the written file.
import { useCallback, useRef, useState } from "react";
import { flushSync } from "react-dom";
import { toast } from "sonner";
import { bakeRotation, normalizeRotation } from "../lib/bakeRotation";
import { encryptPdf, exportPdf, overwritePdf, refreshPdfCache, saveFileDialog } from "../lib/commands";
import { toErrorMessage } from "../lib/errorMessage";
import { DEFAULT_EXPORT_TEMPLATE, expandExportTemplate } from "../lib/exportTemplate";
import { passwordStore } from "../lib/passwordStore";
import { thumbnailOf } from "../lib/thumbnailStore";
import { afterNextPaint } from "../lib/nextPaint";
import { fileNameOf } from "../lib/pdfPaths";
import type { AppConfig } from "../types/config";
import type { PageEntry, PageSource } from "../types/page";
import { useLatest } from "./useLatest";

export type SavingMode = "overwrite" | "saveAs";

/** A save waiting for the password dialog's answer. */
interface PendingSave {
  mode: SavingMode;
  execute: (password: string | null) => Promise<void>;
}

export interface SaveFlowOptions {
  mainFilePath: string | null;
  setMainFilePath: (path: string | null) => void;
  mainFileName: string | null;
  setMainFileName: (name: string | null) => void;
  buildPageSources: () => PageSource[];
  setSavedPastLength: (length: number) => void;
  config: AppConfig | null;
  pageCount: number;
  pages: PageEntry[];
  /** Puts the rebuilt list in place of the history, past the lock below. */
  resetPages: (list: PageEntry[]) => void;
  /** Refuses, or lets through again, every other change of the list. */
  lockEdits: (on: boolean) => void;
  onSaveSuccess: () => void;
}

/**
 * `savedPastLength` no history can reach: the file on disk is not what the user asked for (it was
 * written without its password), so the page stays unsaved until a save succeeds.
 */
export const NOT_SAVED_AS_ASKED = -1;

export const UNPROTECTED_SAVE_MESSAGE =
  "暗号化に失敗したため、ファイルはパスワードなしで保存されました。もう一度保存してください";

/** What one save writes, captured when it starts. */
interface SaveJob {
  mode: SavingMode;
  write: () => Promise<unknown>;
  /** The file written; the cache entry of `oldPath` gives way to it. */
  targetPath: string;
  oldPath: string;
  savedName: string;
  pages: PageEntry[];
  /** The opened file's password, carried to a new path should its encryption fail. */
  knownPassword: string | undefined;
}

/** What failed once the file was written: the cache refresh or the encryption. */
interface AfterWriteFailure {
  error: unknown;
  /** The file on disk lacks the password it was to get. */
  unprotected: boolean;
}

/**
 * The page list as the written file: entry i is its page i, with the rotation drawn into the
 * thumbnail and the size turned with it (the written page carries the rotation, and a reload reports
 * it turned), under the written file's path and name. Each entry keeps its id: it is still the same
 * sheet, so the grid keeps its card and image, where new ids would rebuild every card of the set; an
 * entry that the file shows as it was is kept as it is, so its card does not render again. A
 * thumbnail that cannot be turned keeps its old image rather than failing the save.
 */
async function pagesAfterSave(job: SaveJob): Promise<PageEntry[]> {
  return Promise.all(
    job.pages.map(async (page, i): Promise<PageEntry> => {
      const unchanged =
        (page.rotation ?? 0) === 0 &&
        page.pageIndex === i &&
        page.sourceFile === job.targetPath &&
        page.sourceFileName === job.savedName;
      if (unchanged) return page;
      const angle = normalizeRotation(page.rotation);
      const quarterTurn = angle === 90 || angle === 270;
      const shown = thumbnailOf(page);
      const thumbnailUrl = await bakeRotation(shown, angle).catch(() => shown);
      return {
        ...page,
        sourceFile: job.targetPath,
        sourceFileName: job.savedName,
        pageIndex: i,
        rotation: 0,
        thumbnailUrl,
        pageWidth: quarterTurn ? page.pageHeight : page.pageWidth,
        pageHeight: quarterTurn ? page.pageWidth : page.pageHeight,
      };
    }),
  );
}

/** The toast that a save succeeded, or the reason the page stays unsaved. */
function reportSave(job: SaveJob, failure: AfterWriteFailure | null) {
  if (failure === null) {
    toast.success(job.mode === "overwrite" ? "上書き保存しました" : `${job.savedName} として保存しました`);
  } else if (failure.unprotected) {
    if (job.knownPassword !== undefined) passwordStore.setPassword(job.targetPath, job.knownPassword);
    toast.error(UNPROTECTED_SAVE_MESSAGE, {
      description: toErrorMessage(failure.error, "暗号化に失敗"),
      duration: Infinity,
    });
  } else {
    toast.error(toErrorMessage(failure.error, "保存に失敗"));
  }
}

export function useSaveFlow(options: SaveFlowOptions) {
  const [savingMode, setSavingMode] = useState<SavingMode | null>(null);
  const [pendingPasswordSet, setPendingPasswordSet] = useState(false);
  const pendingSave = useRef<PendingSave | null>(null);
  // Set at once, before the state above is rendered, so a second key press cannot start a second save.
  const running = useRef(false);
  const latest = useLatest(options);

  const finish = useCallback(() => {
    running.current = false;
    setSavingMode(null);
    latest.current.lockEdits(false);
  }, [latest]);

  const runSave = useCallback(
    async (job: SaveJob, password: string | null) => {
      const o = latest.current;
      try {
        await job.write();
        performance.mark("save: written");
      } catch (error) {
        toast.error(toErrorMessage(error, "保存に失敗"));
        finish();
        return;
      }
      // From here the target holds the new pages. The list must follow it whatever fails next: the
      // cache may already hold the new file, and the old page numbers would pick the wrong pages.
      let failure: AfterWriteFailure | null = null;
      try {
        await refreshPdfCache(job.oldPath, job.targetPath);
        performance.mark("save: cache refreshed");
      } catch (error) {
        failure = { error, unprotected: password !== null };
      }
      if (failure === null && password !== null) {
        try {
          await encryptPdf(job.targetPath, password);
        } catch (error) {
          failure = { error, unprotected: true };
        }
      }
      // The file is what it will be: the toast says so at once. Rebuilding the cards of a large set
      // holds the page's thread for a while, so the list follows once the toast is on the screen.
      // The list's edits stay refused until then (the old list no longer describes the file).
      reportSave(job, failure);
      try {
        const [list] = await Promise.all([pagesAfterSave(job), afterNextPaint()]);
        // One render, with nothing in between: the rebuilt list, its saved state and the end of the
        // save, so the next key press acts on the rebuilt list.
        flushSync(() => {
          if (job.mode === "saveAs") {
            o.setMainFilePath(job.targetPath);
            o.setMainFileName(job.savedName);
          }
          o.resetPages(list);
          o.setSavedPastLength(failure === null ? 0 : NOT_SAVED_AS_ASKED);
          finish();
        });
        performance.mark("save: list rebuilt");
      } finally {
        if (running.current) finish();
      }
      if (failure === null) o.onSaveSuccess();
    },
    [finish, latest],
  );

  /** Runs the save with the opened file's password, the dialog's answer, or none. */
  const withPassword = useCallback(
    (job: SaveJob) => {
      latest.current.lockEdits(true);
      if (job.knownPassword !== undefined) return void runSave(job, job.knownPassword);
      if (latest.current.config?.password_on_save) {
        pendingSave.current = { mode: job.mode, execute: (password) => runSave(job, password) };
        setPendingPasswordSet(true);
        return;
      }
      void runSave(job, null);
    },
    [latest, runSave],
  );

  const handleSave = useCallback(() => {
    const { mainFilePath, mainFileName, buildPageSources, pages } = latest.current;
    if (mainFilePath === null || running.current) return;
    running.current = true;
    setSavingMode("overwrite");
    const sources = buildPageSources();
    withPassword({
      mode: "overwrite",
      write: () => overwritePdf(mainFilePath, sources),
      targetPath: mainFilePath,
      oldPath: mainFilePath,
      savedName: mainFileName ?? "",
      pages,
      knownPassword: passwordStore.getPassword(mainFilePath),
    });
  }, [latest, withPassword]);

  const handleSaveAs = useCallback(async () => {
    const { mainFilePath, mainFileName, buildPageSources, pages, config, pageCount } = latest.current;
    if (mainFileName === null || mainFilePath === null || running.current) return;
    running.current = true;
    const sources = buildPageSources();
    const template = config?.export_template || DEFAULT_EXPORT_TEMPLATE;
    let chosen: string | null;
    try {
      chosen = await saveFileDialog(expandExportTemplate(template, mainFileName, pageCount), mainFilePath);
    } catch (error) {
      toast.error(toErrorMessage(error, "保存に失敗"));
      chosen = null;
    }
    if (chosen === null) {
      running.current = false;
      return;
    }
    const targetPath = chosen;
    setSavingMode("saveAs");
    withPassword({
      mode: "saveAs",
      write: () => exportPdf(sources, targetPath),
      targetPath,
      oldPath: mainFilePath,
      savedName: fileNameOf(targetPath),
      pages,
      knownPassword: passwordStore.getPassword(mainFilePath),
    });
  }, [latest, withPassword]);

  const answerPasswordDialog = useCallback((password: string | null) => {
    const pending = pendingSave.current;
    if (pending === null) return;
    pendingSave.current = null;
    setPendingPasswordSet(false);
    void pending.execute(password);
  }, []);

  const handlePasswordSetSubmit = useCallback(
    (password: string) => answerPasswordDialog(password),
    [answerPasswordDialog],
  );
  const handlePasswordSetSkip = useCallback(() => answerPasswordDialog(null), [answerPasswordDialog]);

  return {
    handleSave,
    handleSaveAs,
    isSaving: savingMode !== null,
    savingMode,
    pendingPasswordSet,
    handlePasswordSetSubmit,
    handlePasswordSetSkip,
  };
}
