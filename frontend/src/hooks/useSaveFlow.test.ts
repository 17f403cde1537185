import { act, renderHook, waitFor } from "@testing-library/react";
import { useState } from "react";
import { toast } from "sonner";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import * as commands from "../lib/commands";
import { hasUnsavedChanges } from "../lib/unsavedChanges";
import { passwordStore } from "../lib/passwordStore";
import { pageSourceOf } from "../lib/pageEntry";
import { makeConfig } from "../test/config";
import { makePages } from "../test/pages";
import type { AppConfig } from "../types/config";
import type { PageEntry } from "../types/page";
import { usePageEditLock } from "./usePageEditLock";
import { usePageHistory } from "./usePageHistory";
import { NOT_SAVED_AS_ASKED, UNPROTECTED_SAVE_MESSAGE, useSaveFlow } from "./useSaveFlow";

vi.mock("sonner", () => ({ toast: { success: vi.fn(), error: vi.fn() } }));
vi.mock("../lib/commands", () => ({
  saveFileDialog: vi.fn(),
  exportPdf: vi.fn(),
  overwritePdf: vi.fn(),
  refreshPdfCache: vi.fn(),
  encryptPdf: vi.fn(),
}));
// jsdom draws no images: a turned thumbnail is named by its angle instead.
vi.mock("../lib/bakeRotation", async (original) => ({
  ...(await original<typeof import("../lib/bakeRotation")>()),
  bakeRotation: vi.fn(async (url: string, rotation?: number) => (rotation ? `${url}@${rotation}` : url)),
}));

const MAIN = "/d/plan.pdf";
const mocked = vi.mocked(commands);

const config = (overrides: Partial<AppConfig> = {}): AppConfig => ({ ...makeConfig(), ...overrides });

/** The save flow inside the state it writes to, as the main page composes them. */
function renderSaveFlow(settings: AppConfig | null = config()) {
  const onSaveSuccess = vi.fn();
  const start = makePages(3, MAIN).map((page, i) => ({ ...page, thumbnailUrl: `thumb${i}` }));
  const hook = renderHook(() => {
    const history = usePageHistory<PageEntry>(start);
    const edits = usePageEditLock(history);
    const [mainFilePath, setMainFilePath] = useState<string | null>(MAIN);
    const [mainFileName, setMainFileName] = useState<string | null>("plan.pdf");
    const [savedPastLength, setSavedPastLength] = useState(0);
    const save = useSaveFlow({
      mainFilePath,
      setMainFilePath,
      mainFileName,
      setMainFileName,
      buildPageSources: () => history.state.map(pageSourceOf),
      setSavedPastLength,
      config: settings,
      pageCount: history.state.length,
      pages: history.state,
      resetPages: history.reset,
      lockEdits: edits.lock,
      onSaveSuccess,
    });
    const dirty = hasUnsavedChanges(mainFilePath, history.pastLength, savedPastLength);
    return { history, edits, save, mainFilePath, mainFileName, savedPastLength, dirty };
  });
  /** Page 2 to the front, turned by 90 degrees: one unsaved step. */
  const edit = () =>
    act(() => {
      const [a, b, c] = hook.result.current.history.state as [PageEntry, PageEntry, PageEntry];
      hook.result.current.history.set([{ ...c, rotation: 90 }, a, b]);
    });
  const settled = () => waitFor(() => expect(hook.result.current.save.savingMode).toBeNull());
  return { ...hook, onSaveSuccess, edit, settled };
}

const sourcesAfterEdit = [
  { file_path: MAIN, page_index: 2, rotation: 90 },
  { file_path: MAIN, page_index: 0, rotation: 0 },
  { file_path: MAIN, page_index: 1, rotation: 0 },
];

beforeEach(() => {
  vi.clearAllMocks();
  passwordStore.clearAll();
  for (const command of [mocked.exportPdf, mocked.overwritePdf, mocked.refreshPdfCache, mocked.encryptPdf]) {
    command.mockResolvedValue(null);
  }
});
afterEach(() => passwordStore.clearAll());

describe("overwrite", () => {
  it("writes the list, refreshes the cache and rebuilds the list as the file's pages in order", async () => {
    const { result, edit, settled, onSaveSuccess } = renderSaveFlow();
    edit();
    expect(result.current.dirty).toBe(true);
    act(() => result.current.save.handleSave());
    expect(result.current.save.savingMode).toBe("overwrite");
    await settled();

    expect(mocked.overwritePdf).toHaveBeenCalledWith(MAIN, sourcesAfterEdit);
    expect(mocked.refreshPdfCache).toHaveBeenCalledWith(MAIN, MAIN);
    expect(mocked.encryptPdf).not.toHaveBeenCalled();
    // Each entry stays the same sheet under its id, so the grid keeps its cards.
    const list = result.current.history.state;
    expect(list.map((page) => [page.id, page.pageIndex, page.rotation, page.thumbnailUrl])).toEqual([
      [`${MAIN}-2`, 0, 0, "thumb2@90"],
      [`${MAIN}-0`, 1, 0, "thumb0"],
      [`${MAIN}-1`, 2, 0, "thumb1"],
    ]);
    // The turned page is landscape now, as a reload of the file reports it.
    expect([list[0]?.pageWidth, list[0]?.pageHeight]).toEqual([842, 595]);
    expect(result.current.history.canUndo).toBe(false);
    expect(result.current.dirty).toBe(false);
    expect(toast.success).toHaveBeenCalledWith("上書き保存しました");
    expect(onSaveSuccess).toHaveBeenCalledOnce();
  });

  it("toasts before the list is rebuilt; the list's edits are refused until the rebuilt list is in place", async () => {
    const { result, edit, settled } = renderSaveFlow();
    edit();
    const edited = result.current.history.state;
    let written: (value: null) => void = () => {};
    mocked.overwritePdf.mockReturnValue(new Promise((resolve) => (written = resolve)));
    let listAtToast: PageEntry[] = [];
    vi.mocked(toast.success).mockImplementation(() => {
      listAtToast = result.current.history.state;
      return 0;
    });
    act(() => result.current.save.handleSave());
    // A key pressed now would act on a list that no longer describes the file once it is written.
    for (const key of [() => result.current.edits.set([]), () => result.current.edits.undo()]) {
      act(key);
      expect(result.current.history.state).toBe(edited);
    }
    await act(async () => written(null));
    await settled();
    expect(listAtToast).toBe(edited);
    expect(result.current.history.state.map((page) => page.pageIndex)).toEqual([0, 1, 2]);
    // The next edit acts on the rebuilt list.
    act(() => result.current.edits.set(result.current.history.state.slice(1)));
    expect(result.current.history.state.map((page) => page.id)).toEqual([`${MAIN}-0`, `${MAIN}-1`]);
  });

  it("keeps the entries that the file shows as they were, so their cards do not render again", async () => {
    const { result, settled } = renderSaveFlow();
    const before = result.current.history.state;
    act(() => result.current.history.set([before[0]!, before[2]!, before[1]!]));
    act(() => result.current.save.handleSave());
    await settled();
    const after = result.current.history.state;
    expect(after[0]).toBe(before[0]);
    expect(after.slice(1).map((page) => [page.id, page.pageIndex])).toEqual([
      [`${MAIN}-2`, 1],
      [`${MAIN}-1`, 2],
    ]);
  });

  it("protects a file opened with a password again, without asking, also with password_on_save", async () => {
    passwordStore.setPassword(MAIN, "secret");
    const { result, settled } = renderSaveFlow(config({ password_on_save: true }));
    act(() => result.current.save.handleSave());
    expect(result.current.save.pendingPasswordSet).toBe(false);
    await settled();
    expect(mocked.encryptPdf).toHaveBeenCalledWith(MAIN, "secret");
    // The cache is refreshed first, so it keeps the unencrypted bytes.
    expect(mocked.refreshPdfCache.mock.invocationCallOrder[0]).toBeLessThan(
      mocked.encryptPdf.mock.invocationCallOrder[0] as number,
    );
  });

  it("ignores a second save while one runs", async () => {
    const { result, settled } = renderSaveFlow();
    act(() => {
      result.current.save.handleSave();
      result.current.save.handleSave();
      void result.current.save.handleSaveAs();
    });
    await settled();
    expect(mocked.overwritePdf).toHaveBeenCalledOnce();
    expect(mocked.saveFileDialog).not.toHaveBeenCalled();
  });

  it.each([
    ["an English error gets the page's sentence", "os error 28", "保存に失敗しました"],
    ["a Japanese error is shown as it is", "ページソースが空です", "ページソースが空です"],
  ])("a failed write changes nothing: %s", async (_what, error, message) => {
    mocked.overwritePdf.mockRejectedValue(error);
    const { result, edit, settled, onSaveSuccess } = renderSaveFlow();
    edit();
    const before = result.current.history.state;
    act(() => result.current.save.handleSave());
    await settled();
    expect(toast.error).toHaveBeenCalledWith(message);
    expect(result.current.history.state).toBe(before);
    expect(result.current.history.canUndo).toBe(true);
    expect(result.current.dirty).toBe(true);
    expect(mocked.refreshPdfCache).not.toHaveBeenCalled();
    expect(onSaveSuccess).not.toHaveBeenCalled();
  });
});

describe("a file written but not encrypted", () => {
  it("says the file lacks its password, follows the written file and stays unsaved", async () => {
    passwordStore.setPassword(MAIN, "secret");
    mocked.encryptPdf.mockRejectedValue("qpdfが失敗しました (code: Some(2)): disk full");
    const { result, edit, settled, onSaveSuccess } = renderSaveFlow();
    edit();
    act(() => result.current.save.handleSave());
    await settled();

    expect(toast.error).toHaveBeenCalledWith(UNPROTECTED_SAVE_MESSAGE, {
      description: "qpdfが失敗しました (code: Some(2)): disk full",
      duration: Infinity,
    });
    expect(toast.success).not.toHaveBeenCalled();
    expect(onSaveSuccess).not.toHaveBeenCalled();
    // The cache already holds the written file: the list must name its pages, not the old ones.
    expect(result.current.history.state.map(pageSourceOf)).toEqual([
      { file_path: MAIN, page_index: 0, rotation: 0 },
      { file_path: MAIN, page_index: 1, rotation: 0 },
      { file_path: MAIN, page_index: 2, rotation: 0 },
    ]);
    expect(result.current.savedPastLength).toBe(NOT_SAVED_AS_ASKED);
    expect(result.current.dirty).toBe(true);

    // Saving again writes the same pages and protects them.
    mocked.encryptPdf.mockResolvedValue(null);
    act(() => result.current.save.handleSave());
    await settled();
    expect(mocked.overwritePdf).toHaveBeenLastCalledWith(MAIN, result.current.history.state.map(pageSourceOf));
    expect(mocked.encryptPdf).toHaveBeenLastCalledWith(MAIN, "secret");
    expect(result.current.dirty).toBe(false);
  });

  it("a save as keeps the opened file's password for the new path, so saving again protects it", async () => {
    passwordStore.setPassword(MAIN, "secret");
    mocked.encryptPdf.mockRejectedValueOnce("failed");
    mocked.saveFileDialog.mockResolvedValue("/out/copy.pdf");
    const { result, settled } = renderSaveFlow();
    await act(() => result.current.save.handleSaveAs());
    await settled();
    expect(toast.error).toHaveBeenCalledWith(UNPROTECTED_SAVE_MESSAGE, {
      description: "暗号化に失敗しました",
      duration: Infinity,
    });
    expect(result.current.mainFilePath).toBe("/out/copy.pdf");
    expect(result.current.dirty).toBe(true);
    expect(passwordStore.getPassword("/out/copy.pdf")).toBe("secret");
  });

  it("a failed cache refresh before the encryption also leaves the file unprotected", async () => {
    passwordStore.setPassword(MAIN, "secret");
    mocked.refreshPdfCache.mockRejectedValue("ファイル読み込みに失敗: No such file or directory (os error 2)");
    const { result, settled } = renderSaveFlow();
    act(() => result.current.save.handleSave());
    await settled();
    expect(mocked.encryptPdf).not.toHaveBeenCalled();
    expect(vi.mocked(toast.error).mock.calls[0]?.[0]).toBe(UNPROTECTED_SAVE_MESSAGE);
    expect(result.current.dirty).toBe(true);
  });
});

describe("save as", () => {
  it("proposes the template's name, writes, moves the cache and the open file to the new path", async () => {
    mocked.saveFileDialog.mockResolvedValue("/out/new set.pdf");
    const { result, edit, settled, onSaveSuccess } = renderSaveFlow(config({ export_template: "{filename}-{count}" }));
    edit();
    await act(() => result.current.save.handleSaveAs());
    await settled();
    expect(mocked.saveFileDialog).toHaveBeenCalledWith("plan-3.pdf", MAIN);
    expect(mocked.exportPdf).toHaveBeenCalledWith(sourcesAfterEdit, "/out/new set.pdf");
    expect(mocked.refreshPdfCache).toHaveBeenCalledWith(MAIN, "/out/new set.pdf");
    expect(result.current.mainFilePath).toBe("/out/new set.pdf");
    expect(result.current.mainFileName).toBe("new set.pdf");
    expect(result.current.history.state.map((page) => [page.id, page.sourceFile, page.sourceFileName])).toEqual([
      [`${MAIN}-2`, "/out/new set.pdf", "new set.pdf"],
      [`${MAIN}-0`, "/out/new set.pdf", "new set.pdf"],
      [`${MAIN}-1`, "/out/new set.pdf", "new set.pdf"],
    ]);
    expect(toast.success).toHaveBeenCalledWith("new set.pdf として保存しました");
    expect(onSaveSuccess).toHaveBeenCalledOnce();
    expect(result.current.dirty).toBe(false);
  });

  it.each([
    ["an empty template", config({ export_template: "" })],
    ["settings not loaded", null],
  ])("falls back to {filename}_sorted with %s", async (_what, settings) => {
    mocked.saveFileDialog.mockResolvedValue(null);
    const { result } = renderSaveFlow(settings);
    await act(() => result.current.save.handleSaveAs());
    expect(mocked.saveFileDialog).toHaveBeenCalledWith("plan_sorted.pdf", MAIN);
  });

  it("a cancelled dialog writes nothing and leaves no save running", async () => {
    mocked.saveFileDialog.mockResolvedValue(null);
    const { result, edit } = renderSaveFlow();
    edit();
    await act(() => result.current.save.handleSaveAs());
    expect(result.current.save.savingMode).toBeNull();
    expect(mocked.exportPdf).not.toHaveBeenCalled();
    expect(result.current.dirty).toBe(true);
    act(() => result.current.save.handleSave());
    expect(mocked.overwritePdf).toHaveBeenCalledOnce();
  });

  it("protects a copy of a protected file with its password; the new path has none known", async () => {
    passwordStore.setPassword(MAIN, "secret");
    mocked.saveFileDialog.mockResolvedValue("/out/copy.pdf");
    const { result, settled } = renderSaveFlow();
    await act(() => result.current.save.handleSaveAs());
    await settled();
    expect(mocked.encryptPdf).toHaveBeenCalledWith("/out/copy.pdf", "secret");
    expect(passwordStore.getPassword("/out/copy.pdf")).toBeUndefined();
  });
});

describe("the password dialog", () => {
  it.each([
    ["a typed password encrypts", "handlePasswordSetSubmit", "typed", [["/d/plan.pdf", "typed"]]],
    ["skipping saves without one", "handlePasswordSetSkip", undefined, []],
  ] as const)("%s, and the next save asks again", async (_what, answer, password, encryptCalls) => {
    const { result, settled } = renderSaveFlow(config({ password_on_save: true }));
    act(() => result.current.save.handleSave());
    expect(result.current.save.pendingPasswordSet).toBe(true);
    expect(result.current.save.savingMode).toBe("overwrite");
    expect(mocked.overwritePdf).not.toHaveBeenCalled();

    act(() => result.current.save[answer](password as string));
    expect(result.current.save.pendingPasswordSet).toBe(false);
    await settled();
    expect(mocked.encryptPdf.mock.calls).toEqual(encryptCalls);

    act(() => result.current.save.handleSave());
    expect(result.current.save.pendingPasswordSet).toBe(true);
  });

  it("answers without a waiting save do nothing", () => {
    const { result } = renderSaveFlow();
    act(() => result.current.save.handlePasswordSetSkip());
    expect(mocked.overwritePdf).not.toHaveBeenCalled();
  });
});
