// The one screen: owns the page list with its history and the opened files, and composes the frame
// and work-area components around them. The selection, the view, the dialogs and the OCR run's
// status live in the work area's store, where the components that show them read them.
import { useCallback, useEffect, useLayoutEffect, useMemo, useState } from "react";
import { keepThumbnailsOf } from "../lib/canvasImages";
import { extractSelectedPages } from "../lib/extractSelectedPages";
import { isFeedbackDismissed } from "../lib/feedback";
import { destroyWindow } from "../lib/shell";
import { readTermsAccepted, storeTermsAcceptance } from "../lib/terms";
import { clearHiRes } from "../lib/hiResStore";
import type { PageMenuActions } from "../lib/pageMenu";
import { hasUnsavedChanges } from "../lib/unsavedChanges";
import { getVisiblePages } from "../lib/visiblePages";
import {
  applyViewDefaults,
  deselectAll,
  resetOcrStatus,
  resetSelection,
  setActiveTab,
  setClosePdfConfirmOpen,
  setFeedbackOpen,
  setQuickLookOpen,
  setQuitConfirmOpen,
  setSearchQuery,
  setSelectionFocus,
  setShownZoom,
  setSidePanelQuickLookIndex,
  setSidePanelQuickLookOpen,
  toggleSettings,
  toggleViewMode,
  useWorkArea,
} from "../lib/workAreaStore";
import { useGlobalErrorLogging } from "../hooks/useGlobalErrorLogging";
import { useGrouping } from "../hooks/useGrouping";
import { useKeyboardShortcuts } from "../hooks/useKeyboardShortcuts";
import { useOcrRunner } from "../hooks/useOcrRunner";
import { usePageEditLock } from "../hooks/usePageEditLock";
import { usePageHistory } from "../hooks/usePageHistory";
import { usePageOperations } from "../hooks/usePageOperations";
import { usePageSelection } from "../hooks/usePageSelection";
import { usePdfFile } from "../hooks/usePdfFile";
import { useSaveFlow } from "../hooks/useSaveFlow";
import { useSidePanelSelection } from "../hooks/useSidePanelSelection";
import { useSortConfig } from "../hooks/useSortConfig";
import { useSpaceKey } from "../hooks/useSpaceKey";
import { useTelemetry } from "../hooks/useTelemetry";
import { useUpdateCheck } from "../hooks/useUpdateCheck";
import { useWindowCloseGuard } from "../hooks/useWindowCloseGuard";
import type { ClickModifiers, PageEntry } from "../types/page";
import { BusyOverlay } from "./BusyOverlay";
import { ConfirmDialog } from "./ConfirmDialog";
import { DisclaimerDialog } from "./DisclaimerDialog";
import { FeedbackDialog } from "./FeedbackDialog";
import { GroupingDialog } from "./GroupingDialog";
import { OcrProgressOverlay } from "./OcrProgressOverlay";
import { PageMenu } from "./PageMenu";
import { PagePreviews } from "./PagePreviews";
import { PageWorkArea } from "./PageWorkArea";
import { PasswordPromptDialog } from "./PasswordPromptDialog";
import { SetPasswordDialog } from "./SetPasswordDialog";
import { SettingsView } from "./SettingsView";
import { StatusBar } from "./StatusBar";
import { TitleBar } from "./TitleBar";
import { Toolbar } from "./Toolbar";
import { UpdateBanner } from "./UpdateBanner";

const UNSAVED_TITLE = "Mervane: 未保存の変更";

const focusSidePanel = () => setSelectionFocus("side");
const openQuitConfirm = () => setQuitConfirmOpen(true);

/** Handed to the save flow: the feedback invitation after a successful save. */
const showFeedbackInvitation = () => {
  if (!isFeedbackDismissed()) setFeedbackOpen(true);
};

export default function MainPage() {
  // Page frame: usage data is flushed first thing on mount.
  const { trackUserEdit, trackFeature, trackOcrBatch } = useTelemetry();
  const [termsAccepted, setTermsAccepted] = useState(readTermsAccepted);
  // The work area's own state lives in its store; the page reads only what it composes with.
  const searchQuery = useWorkArea((state) => state.searchQuery);
  const isSettingsOpen = useWorkArea((state) => state.isSettingsOpen);
  const activeTab = useWorkArea((state) => state.activeTab);
  const isQuitConfirmOpen = useWorkArea((state) => state.isQuitConfirmOpen);
  const isClosePdfConfirmOpen = useWorkArea((state) => state.isClosePdfConfirmOpen);
  const isFeedbackOpen = useWorkArea((state) => state.isFeedbackOpen);
  const isOcrRunning = useWorkArea((state) => state.ocrStatus === "running");
  // For Space, which opens and closes the previews.
  const isQuickLookOpen = useWorkArea((state) => state.isQuickLookOpen);
  const isSidePanelQuickLookOpen = useWorkArea((state) => state.isSidePanelQuickLookOpen);
  const selectionFocus = useWorkArea((state) => state.selectionFocus);

  // Page model.
  const history = usePageHistory<PageEntry>([]);
  const pages = history.state;
  // Every change of the list goes through `edits`, which refuse while a full OCR run reads the pages.
  const edits = usePageEditLock(history);
  const selection = usePageSelection(pages, edits.set, trackUserEdit);
  const operations = usePageOperations(pages, edits.set, trackFeature);
  const grouping = useGrouping(operations.handleAutoSort);

  // Settings, as last loaded, saved or imported, and the rule-derived collections of the list.
  const sortConfig = useSortConfig(pages);
  const { config, resetConfig, showUnclassifiedOnly, setShowUnclassifiedOnly, unclassifiedIds, pageRuleMap } =
    sortConfig;
  // The opened files. Closing them calls back here to reset what belongs to the page.
  const onCloseCleanup = useCallback(() => {
    resetSelection();
    resetConfig();
    clearHiRes();
    setClosePdfConfirmOpen(false);
  }, [resetConfig]);
  // A new main file, or none, has unread pages: the OCR state of the one before goes with it.
  const { reset: resetPages } = edits;
  const resetPagesForFile = useCallback(
    (list: PageEntry[]) => {
      resetPages(list);
      resetOcrStatus();
    },
    [resetPages],
  );
  const pdf = usePdfFile(resetPagesForFile, pages, onCloseCleanup, trackFeature);
  const unsavedChanges = hasUnsavedChanges(pdf.mainFilePath, history.pastLength, pdf.savedPastLength);

  // Side panel (its list comes from the additional PDF).
  const sideSelection = useSidePanelSelection(pdf.additionalPages, focusSidePanel);

  const ocr = useOcrRunner({
    pages,
    setPages: history.set,
    config,
    mainFilePath: pdf.mainFilePath,
    trackOcrBatch,
    onOcrComplete: config?.auto_sort_after_ocr !== false ? operations.handleAutoSort : undefined,
    onRunningChange: edits.lock,
  });

  // Only the first settings of a run choose the view, before the page area is painted.
  useLayoutEffect(() => {
    if (config !== null) applyViewDefaults(config);
  }, [config]);

  // Thumbnails that no list can show any more (the record was reset, the side panel replaced) go.
  const { record } = history;
  const additionalPages = pdf.additionalPages;
  useEffect(() => {
    keepThumbnailsOf([...record.past, record.present, ...record.future, additionalPages]);
  }, [record, additionalPages]);

  const visiblePages = useMemo(
    () => getVisiblePages(pages, { showUnclassifiedOnly, unclassifiedIds, searchQuery, pageRuleMap, config }),
    [pages, showUnclassifiedOnly, unclassifiedIds, searchQuery, pageRuleMap, config],
  );

  // A click on a card or row of the main list takes the selection's focus there.
  const { handleSelectPage } = selection;
  const onSelectPage = useCallback(
    (id: string, modifiers: ClickModifiers) => {
      setSelectionFocus("main");
      handleSelectPage(id, modifiers);
    },
    [handleSelectPage],
  );

  // Until the settings arrive the check counts as allowed, so the delay runs from the start.
  const update = useUpdateCheck(config?.check_updates !== false);

  useGlobalErrorLogging();
  useWindowCloseGuard(unsavedChanges, openQuitConfirm);

  const acceptTerms = (consent: boolean) => {
    storeTermsAcceptance(consent);
    setTermsAccepted(true);
  };

  // After a save the list is the written file: the renders made from the file before and the
  // selection go with the old list, as they go when a file is opened. The save holds the edit lock
  // until then, so its own list goes past it.
  const { reset: resetHistory } = history;
  const resetPagesAfterSave = useCallback(
    (list: PageEntry[]) => {
      clearHiRes();
      resetSelection();
      resetHistory(list);
    },
    [resetHistory],
  );
  const save = useSaveFlow({
    mainFilePath: pdf.mainFilePath,
    setMainFilePath: pdf.setMainFilePath,
    mainFileName: pdf.mainFileName,
    setMainFileName: pdf.setMainFileName,
    buildPageSources: pdf.buildPageSources,
    setSavedPastLength: pdf.setSavedPastLength,
    config,
    pageCount: pages.length,
    pages,
    resetPages: resetPagesAfterSave,
    lockEdits: edits.lock,
    onSaveSuccess: showFeedbackInvitation,
  });

  // Keys: the shortcuts, and Space for the previews.
  // While a full OCR run reads the pages or a save writes them (both hold the edit lock), keys that
  // change or save the list do nothing (the list would refuse the change, but the operation's toast
  // would still claim it).
  const { isLocked } = edits;
  const unlessLocked = (handler: () => unknown) => () => void (isLocked() || handler());
  useKeyboardShortcuts({
    onUndo: unlessLocked(edits.undo),
    onRedo: unlessLocked(edits.redo),
    onSave: unlessLocked(save.handleSave),
    onSaveAs: unlessLocked(save.handleSaveAs),
    onDelete: unlessLocked(operations.handleDeletePages),
    onDuplicate: unlessLocked(operations.handleDuplicatePage),
    onSelectAll: selection.handleSelectAll,
    onDeselect: deselectAll,
    onMoveFirst: unlessLocked(operations.handleMoveFirst),
    onMoveLast: unlessLocked(operations.handleMoveLast),
  });
  useSpaceKey({
    isQuickLookOpen,
    setIsQuickLookOpen: setQuickLookOpen,
    isSidePanelQuickLookOpen,
    setIsSidePanelQuickLookOpen: setSidePanelQuickLookOpen,
    setSidePanelQuickLookIndex,
    selectionFocus,
    isSidePanelOpen: pdf.isSidePanelOpen,
    sidePanelPages: pdf.additionalPages,
    selectedSidePanelIds: sideSelection.selectedSidePanelIds,
    handleQuickLook: selection.handleQuickLook,
  });

  // The page's context menu.
  const { handleOpenFile, setIsSidePanelOpen } = pdf;
  const openFile = useCallback(() => void handleOpenFile(), [handleOpenFile]);
  const closeSidePanel = useCallback(() => setIsSidePanelOpen(false), [setIsSidePanelOpen]);
  const menuActions: PageMenuActions = {
    openQuickLook: () => {
      if (selection.handleQuickLook()) setQuickLookOpen(true);
    },
    editDrawingNumber: selection.handleEditDrawingNumber,
    rotateSelected: operations.rotateSelectedPages,
    duplicate: operations.handleDuplicatePage,
    deleteSelected: operations.handleDeletePages,
    extractSelected: () =>
      void extractSelectedPages(pages, useWorkArea.getState().selectedPageIds, pdf.mainFileName, pdf.mainFilePath),
    moveFirst: operations.handleMoveFirst,
    moveLast: operations.handleMoveLast,
    selectAll: selection.handleSelectAll,
  };

  const closePdf = () => {
    void pdf.closePdf();
  };

  /** The toolbar's "閉じる": asks first when there are unsaved changes. */
  const requestClosePdf = () => (unsavedChanges ? setClosePdfConfirmOpen(true) : closePdf());

  // A save in progress shows its own line on the busy overlay.
  const savingText =
    save.savingMode === "overwrite" ? "上書き保存中..." : save.savingMode === "saveAs" ? "別名で保存中..." : null;
  const busyText = savingText ?? (pdf.isPdfLoading && pdf.passwordPrompt === null ? "PDFを読み込み中..." : null);

  return (
    <div className="flex h-screen flex-col overflow-hidden bg-background text-foreground">
      <DisclaimerDialog open={!termsAccepted} onAccept={acceptTerms} />
      <TitleBar isSettingsOpen={isSettingsOpen} onToggleSettings={toggleSettings} />
      {(update.available || update.checkFailed) && !update.dismissed && (
        <UpdateBanner
          version={update.version}
          downloading={update.downloading}
          progress={update.progress}
          downloaded={update.downloaded}
          onDownload={() => void update.downloadAndInstall()}
          onRelaunch={update.relaunch}
          onDismiss={update.dismiss}
          checkErrorCode={update.checkErrorCode}
          downloadErrorCode={update.downloadErrorCode}
          onOpenReleasePage={update.openReleasePage}
          onOpenChangelogPage={update.openChangelogPage}
          fallbackOnly={update.fallbackOnly}
        />
      )}
      {isSettingsOpen ? (
        <main data-testid="settings-area" className="min-h-0 flex-1 overflow-auto">
          <SettingsView
            activeTab={activeTab}
            onTabChange={setActiveTab}
            config={config}
            pages={pages}
            pageRuleMap={pageRuleMap}
            onSaveOcrRegion={sortConfig.handleSaveOcrRegion}
            onSaveSortRules={sortConfig.handleSaveSortRules}
            onTestOcr={ocr.handleTestOcr}
            onRunOcr={() => ocr.handleRunOcr({ skipAutoSort: true })}
            isOcrRunning={isOcrRunning}
            onSaveSettings={sortConfig.handleSaveSettings}
            onConfigImported={sortConfig.setConfig}
          />
        </main>
      ) : (
        <main data-testid="work-area" className="relative flex min-h-0 flex-1 flex-col">
          <Toolbar
            hasPages={pages.length > 0}
            onOpenFile={() => void pdf.handleOpenFile()}
            onClosePdf={requestClosePdf}
            onAddPdf={() => void pdf.handleAddPdf()}
            onRunOcr={() => void ocr.handleRunOcr()}
            onAutoSort={() => void operations.handleAutoSort()}
            showUnclassifiedOnly={showUnclassifiedOnly}
            onToggleUnclassified={() => setShowUnclassifiedOnly(!showUnclassifiedOnly)}
            unclassifiedCount={unclassifiedIds.size}
            onSearchChange={setSearchQuery}
            onToggleViewMode={toggleViewMode}
            canGroup={pages.some((page) => page.drawingNumber !== null)}
            onToggleGrouping={grouping.handleToggleGrouping}
            canUndo={history.canUndo}
            canRedo={history.canRedo}
            onUndo={edits.undo}
            onRedo={edits.redo}
            savingKind={save.savingMode}
            onSave={save.handleSave}
            onSaveAs={() => void save.handleSaveAs()}
          />
          <PageWorkArea
            pages={pages}
            setPages={edits.set}
            visiblePages={visiblePages}
            config={config}
            onConfigSaved={sortConfig.setConfig}
            pageRuleMap={pageRuleMap}
            mainFilePath={pdf.mainFilePath}
            onSelectPage={onSelectPage}
            onUpdateDrawingNumber={selection.handleUpdateDrawingNumber}
            onRotatePage={operations.handleRotatePage}
            onOpenFile={openFile}
            isSidePanelOpen={pdf.isSidePanelOpen}
            additionalPages={pdf.additionalPages}
            onCloseSidePanel={closeSidePanel}
            selectedSidePanelIds={sideSelection.selectedSidePanelIds}
            onSelectSidePanelItem={sideSelection.handleSelectSidePanelPage}
          />
          <StatusBar
            fileName={pdf.mainFileName}
            pageCount={pages.length}
            onZoomChange={setShownZoom}
            loadProgress={pdf.loadProgress}
          />
          {isOcrRunning && <OcrProgressOverlay source={ocr.ocrProgress} />}
        </main>
      )}
      <PagePreviews
        pages={pages}
        additionalPages={pdf.additionalPages}
        onNavigate={selection.handleQuickLookNavigate}
        onUpdateDrawingNumber={selection.handleUpdateDrawingNumber}
      />
      <PageMenu actions={menuActions} />
      <PasswordPromptDialog
        open={pdf.passwordPrompt !== null}
        fileName={pdf.passwordPrompt?.fileName ?? ""}
        error={pdf.passwordPrompt?.error}
        onSubmit={(password) => void pdf.handlePasswordSubmit(password)}
        onCancel={pdf.handlePasswordCancel}
      />
      <GroupingDialog
        open={grouping.isGroupingDialogOpen}
        onCancel={grouping.handleGroupingCancel}
        onGroupAsIs={grouping.handleGroupAsIs}
        onSortAndGroup={() => void grouping.handleSortAndGroup()}
      />
      <FeedbackDialog open={isFeedbackOpen} onClose={() => setFeedbackOpen(false)} />
      <ConfirmDialog
        open={isQuitConfirmOpen}
        title={UNSAVED_TITLE}
        description="未保存の作業データは破棄されます。アプリを終了してよろしいですか？"
        confirmLabel="終了する"
        onConfirm={() => {
          destroyWindow().catch((error: unknown) => console.error("[quit]", error));
        }}
        onCancel={() => setQuitConfirmOpen(false)}
      />
      <ConfirmDialog
        open={isClosePdfConfirmOpen}
        title={UNSAVED_TITLE}
        description="未保存の作業データは破棄されます。PDFを閉じてよろしいですか？"
        confirmLabel="閉じる"
        onConfirm={closePdf}
        onCancel={() => setClosePdfConfirmOpen(false)}
      />
      <SetPasswordDialog
        open={save.pendingPasswordSet}
        onSubmit={save.handlePasswordSetSubmit}
        onSkip={save.handlePasswordSetSkip}
      />
      {busyText !== null && <BusyOverlay text={busyText} />}
    </div>
  );
}
