// The one screen: owns the page list with its history, the selections, the view state and the
// confirmations, and composes the frame and work-area components around them.
import { useCallback, useEffect, useInsertionEffect, useMemo, useRef, useState } from "react";
import { keepThumbnailsOf } from "../lib/canvasImages";
import { extractSelectedPages } from "../lib/extractSelectedPages";
import { isFeedbackDismissed } from "../lib/feedback";
import { destroyWindow } from "../lib/shell";
import { readTermsAccepted, storeTermsAcceptance } from "../lib/terms";
import { pageMenuGroups } from "../lib/pageMenu";
import { hasUnsavedChanges } from "../lib/unsavedChanges";
import { getVisiblePages } from "../lib/visiblePages";
import { clampZoom } from "../lib/zoom";
import { useGlobalErrorLogging } from "../hooks/useGlobalErrorLogging";
import { useGrouping } from "../hooks/useGrouping";
import { useHiResCache } from "../hooks/useHiResCache";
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
import type { ClickModifiers, PageEntry, SelectionFocus, ViewMode } from "../types/page";
import type { PageViewHandlers } from "../types/views";
import { BusyOverlay } from "./BusyOverlay";
import { ConfirmDialog } from "./ConfirmDialog";
import { ContextMenu } from "./ContextMenu";
import { DisclaimerDialog } from "./DisclaimerDialog";
import { FeedbackDialog } from "./FeedbackDialog";
import { GroupingDialog } from "./GroupingDialog";
import { OcrProgressOverlay } from "./OcrProgressOverlay";
import { PageWorkArea } from "./PageWorkArea";
import { PasswordPromptDialog } from "./PasswordPromptDialog";
import { QuickLook, type NavigateDirection } from "./QuickLook";
import { SetPasswordDialog } from "./SetPasswordDialog";
import { SettingsView, type SettingsTab } from "./SettingsView";
import { StatusBar } from "./StatusBar";
import { TitleBar } from "./TitleBar";
import { Toolbar } from "./Toolbar";
import { UpdateBanner } from "./UpdateBanner";

const UNSAVED_TITLE = "Mervane: 未保存の変更";

export default function MainPage() {
  // Page frame: usage data is flushed first thing on mount.
  const { trackUserEdit, trackFeature, trackOcrBatch } = useTelemetry();
  const [termsAccepted, setTermsAccepted] = useState(readTermsAccepted);
  const [isFeedbackOpen, setIsFeedbackOpen] = useState(false);

  // State units read by the work area's views, toolbar, status bar, side panel and overlays,
  // which are composed into the slots below.

  // Page model.
  const history = usePageHistory<PageEntry>([]);
  const pages = history.state;
  // Every change of the list goes through `edits`, which refuse while a full OCR run reads the pages.
  const edits = usePageEditLock(history);
  const selection = usePageSelection(pages, edits.set, trackUserEdit);
  const operations = usePageOperations(
    pages,
    edits.set,
    selection.selectedPageIds,
    selection.setSelectedPageIds,
    trackFeature,
  );

  // View state.
  const [viewMode, setViewMode] = useState<ViewMode>("grid");
  const [gridZoom, setGridZoom] = useState(1);
  const [tableZoom, setTableZoom] = useState(1);
  const [searchQuery, setSearchQuery] = useState("");
  const grouping = useGrouping(operations.handleAutoSort);
  const [isSettingsOpen, setIsSettingsOpen] = useState(false);
  const [activeTab, setActiveTab] = useState<SettingsTab>("sort-ocr");
  const [isQuickLookOpen, setIsQuickLookOpen] = useState(false);
  const [isSidePanelQuickLookOpen, setIsSidePanelQuickLookOpen] = useState(false);
  const [sidePanelQuickLookIndex, setSidePanelQuickLookIndex] = useState(0);
  const [isQuitConfirmOpen, setIsQuitConfirmOpen] = useState(false);
  const [isClosePdfConfirmOpen, setIsClosePdfConfirmOpen] = useState(false);
  // The main preview shows the first selected page. Once nothing is selected (Escape deselects
  // before the preview's own key listener runs, an undo takes the page away) it is closed, or the
  // next click on a card would bring it back.
  if (isQuickLookOpen && selection.firstSelectedId === null) setIsQuickLookOpen(false);

  // The opened files. Closing them calls back here to reset what belongs to the page.
  const clearHiResRef = useRef<() => void>(() => {});
  const { resetSelection } = selection;
  // Settings, as last loaded, saved or imported, and the rule-derived collections of the list.
  const sortConfig = useSortConfig(pages);
  const { config, resetConfig, showUnclassifiedOnly, setShowUnclassifiedOnly, unclassifiedIds, pageRuleMap } =
    sortConfig;
  const onCloseCleanup = useCallback(() => {
    resetSelection();
    resetConfig();
    clearHiResRef.current();
    setIsClosePdfConfirmOpen(false);
  }, [resetSelection, resetConfig]);
  // A new main file, or none, has unread pages: the OCR state of the one before goes with it.
  const resetOcrStatusRef = useRef<() => void>(() => {});
  const { reset: resetPages } = edits;
  const resetPagesForFile = useCallback(
    (list: PageEntry[]) => {
      resetPages(list);
      resetOcrStatusRef.current();
    },
    [resetPages],
  );
  const pdf = usePdfFile(resetPagesForFile, pages, onCloseCleanup, trackFeature);
  const unsavedChanges = hasUnsavedChanges(pdf.mainFilePath, history.pastLength, pdf.savedPastLength);

  // Side panel (its list comes from the additional PDF).
  const [selectionFocus, setSelectionFocus] = useState<SelectionFocus>("main");
  const focusSide = useCallback(() => setSelectionFocus("side"), []);
  const sideSelection = useSidePanelSelection(pdf.additionalPages, focusSide);

  // The page the open preview shows gets high-resolution renders around it.
  const previewPageId = isQuickLookOpen
    ? selection.firstSelectedId
    : isSidePanelQuickLookOpen
      ? (pdf.additionalPages[sidePanelQuickLookIndex]?.id ?? null)
      : null;
  const { getHiResUrl, clearHiRes } = useHiResCache(pages, pdf.additionalPages, previewPageId);
  useInsertionEffect(() => {
    clearHiResRef.current = clearHiRes;
  }, [clearHiRes]);

  const ocr = useOcrRunner({
    pages,
    setPages: history.set,
    config,
    mainFilePath: pdf.mainFilePath,
    trackOcrBatch,
    onOcrComplete: config?.auto_sort_after_ocr !== false ? operations.handleAutoSort : undefined,
    onRunningChange: edits.lock,
  });
  const isOcrRunning = ocr.ocrStatus === "running";
  const { resetOcrStatus } = ocr;
  useInsertionEffect(() => {
    resetOcrStatusRef.current = resetOcrStatus;
  }, [resetOcrStatus]);

  // Only the first settings of a run choose the view; a later import leaves it alone.
  const [viewDefaultsApplied, setViewDefaultsApplied] = useState(false);
  if (config !== null && !viewDefaultsApplied) {
    setViewDefaultsApplied(true);
    if (config.default_view_mode === "table") setViewMode("table");
    if (typeof config.default_zoom_level === "number") setGridZoom(config.default_zoom_level);
  }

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
  const zoom = viewMode === "grid" ? gridZoom : tableZoom;
  const setZoom = (value: number) => (viewMode === "grid" ? setGridZoom : setTableZoom)(clampZoom(value));

  // What the views report about the pages.
  const { handleSelectPage, setSelectedPageIds, setEditingPageId } = selection;
  const viewHandlers: PageViewHandlers = {
    onSelectPage: useCallback(
      (id: string, modifiers: ClickModifiers) => {
        setSelectionFocus("main");
        handleSelectPage(id, modifiers);
      },
      [handleSelectPage],
    ),
    onOpenPreview: useCallback(
      (id: string) => {
        setSelectedPageIds(new Set([id]));
        setIsQuickLookOpen(true);
      },
      [setSelectedPageIds],
    ),
    onContextMenu: selection.handleContextMenu,
    onDeselectAll: selection.handleDeselectAll,
    onStartEdit: setEditingPageId,
    onUpdateDrawingNumber: selection.handleUpdateDrawingNumber,
    onRotatePage: operations.handleRotatePage,
    onZoomChange: setZoom,
  };

  // Until the settings arrive the check counts as allowed, so the delay runs from the start.
  const update = useUpdateCheck(config?.check_updates !== false);

  useGlobalErrorLogging();
  useWindowCloseGuard(unsavedChanges, () => setIsQuitConfirmOpen(true));

  const acceptTerms = (consent: boolean) => {
    storeTermsAcceptance(consent);
    setTermsAccepted(true);
  };

  /** Handed to the save flow: the feedback invitation after a successful save. */
  const showFeedbackInvitation = useCallback(() => {
    if (!isFeedbackDismissed()) setIsFeedbackOpen(true);
  }, []);

  // After a save the list is the written file: the renders made from the file before and the
  // selection go with the old list, as they go when a file is opened.
  const resetPagesAfterSave = useCallback(
    (list: PageEntry[]) => {
      clearHiRes();
      resetSelection();
      resetPages(list);
    },
    [clearHiRes, resetSelection, resetPages],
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
    onSaveSuccess: showFeedbackInvitation,
  });

  // Keys: the shortcuts, and Space for the previews.
  // While a full OCR run reads the pages, keys that change or save the list do nothing (the list
  // would refuse the change, but the operation's toast would still claim it).
  const unlessOcrRuns = (handler: () => unknown) => () => void (isOcrRunning || handler());
  useKeyboardShortcuts({
    onUndo: unlessOcrRuns(edits.undo),
    onRedo: unlessOcrRuns(edits.redo),
    onSave: unlessOcrRuns(save.handleSave),
    onSaveAs: unlessOcrRuns(save.handleSaveAs),
    onDelete: unlessOcrRuns(operations.handleDeletePages),
    onDuplicate: unlessOcrRuns(operations.handleDuplicatePage),
    onSelectAll: selection.handleSelectAll,
    onDeselect: selection.handleDeselectAll,
    onMoveFirst: unlessOcrRuns(operations.handleMoveFirst),
    onMoveLast: unlessOcrRuns(operations.handleMoveLast),
  });
  useSpaceKey({
    isQuickLookOpen,
    setIsQuickLookOpen,
    isSidePanelQuickLookOpen,
    setIsSidePanelQuickLookOpen,
    setSidePanelQuickLookIndex,
    selectionFocus,
    isSidePanelOpen: pdf.isSidePanelOpen,
    sidePanelPages: pdf.additionalPages,
    selectedSidePanelIds: sideSelection.selectedSidePanelIds,
    handleQuickLook: selection.handleQuickLook,
  });

  // The previews and the page's context menu.
  const openQuickLook = () => {
    if (selection.handleQuickLook()) setIsQuickLookOpen(true);
  };
  const { handleOpenFile, setIsSidePanelOpen } = pdf;
  const openFile = useCallback(() => void handleOpenFile(), [handleOpenFile]);
  const closeSidePanel = useCallback(() => setIsSidePanelOpen(false), [setIsSidePanelOpen]);
  const quickLookIndex = pages.findIndex((page) => page.id === selection.firstSelectedId);
  const stepSidePanelQuickLook = (direction: NavigateDirection) =>
    setSidePanelQuickLookIndex((index) =>
      Math.max(0, Math.min(pdf.additionalPages.length - 1, index + (direction === "prev" ? -1 : 1))),
    );
  const menuGroups = pageMenuGroups(
    {
      openQuickLook,
      editDrawingNumber: selection.handleEditDrawingNumber,
      rotateSelected: operations.rotateSelectedPages,
      duplicate: operations.handleDuplicatePage,
      deleteSelected: operations.handleDeletePages,
      extractSelected: () =>
        void extractSelectedPages(pages, selection.selectedPageIds, pdf.mainFileName, pdf.mainFilePath),
      moveFirst: operations.handleMoveFirst,
      moveLast: operations.handleMoveLast,
      selectAll: selection.handleSelectAll,
    },
    selection.selectedPageIds.size > 0,
  );

  const toggleSettings = () => {
    if (!isSettingsOpen) setActiveTab("sort-ocr");
    setIsSettingsOpen(!isSettingsOpen);
  };

  const closePdf = () => {
    void pdf.closePdf();
  };

  /** The toolbar's "閉じる": asks first when there are unsaved changes. */
  const requestClosePdf = () => (unsavedChanges ? setIsClosePdfConfirmOpen(true) : closePdf());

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
            isOcrRunning={isOcrRunning}
            onRunOcr={() => void ocr.handleRunOcr()}
            onAutoSort={() => void operations.handleAutoSort()}
            showUnclassifiedOnly={showUnclassifiedOnly}
            onToggleUnclassified={() => setShowUnclassifiedOnly(!showUnclassifiedOnly)}
            unclassifiedCount={unclassifiedIds.size}
            searchQuery={searchQuery}
            onSearchChange={setSearchQuery}
            viewMode={viewMode}
            onToggleViewMode={() => setViewMode((mode) => (mode === "grid" ? "table" : "grid"))}
            isGrouped={grouping.isGrouped}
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
            viewMode={viewMode}
            isGrouped={grouping.isGrouped}
            gridZoom={gridZoom}
            onGridZoomChange={setGridZoom}
            tableZoom={tableZoom}
            onTableZoomChange={setTableZoom}
            config={config}
            onConfigSaved={sortConfig.setConfig}
            pageRuleMap={pageRuleMap}
            mainFilePath={pdf.mainFilePath}
            selectedPageIds={selection.selectedPageIds}
            editingPageId={selection.editingPageId}
            {...viewHandlers}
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
            ocrStatus={ocr.ocrStatus}
            zoomLevel={zoom}
            onZoomChange={setZoom}
            loadProgress={pdf.loadProgress}
          />
          {isOcrRunning && <OcrProgressOverlay source={ocr.ocrProgress} />}
        </main>
      )}
      <QuickLook
        isOpen={isQuickLookOpen}
        page={pages[quickLookIndex] ?? null}
        onClose={() => setIsQuickLookOpen(false)}
        onNavigate={selection.handleQuickLookNavigate}
        currentIndex={Math.max(0, quickLookIndex)}
        totalPages={pages.length}
        onUpdateDrawingNumber={selection.handleUpdateDrawingNumber}
        getHiResUrl={getHiResUrl}
      />
      <QuickLook
        isOpen={isSidePanelQuickLookOpen}
        page={pdf.additionalPages[sidePanelQuickLookIndex] ?? null}
        onClose={() => setIsSidePanelQuickLookOpen(false)}
        onNavigate={stepSidePanelQuickLook}
        currentIndex={sidePanelQuickLookIndex}
        totalPages={pdf.additionalPages.length}
        // Side-panel entries keep no drawing number.
        onUpdateDrawingNumber={() => {}}
        getHiResUrl={getHiResUrl}
      />
      <ContextMenu
        isOpen={selection.contextMenu !== null}
        x={selection.contextMenu?.x ?? 0}
        y={selection.contextMenu?.y ?? 0}
        onClose={() => selection.setContextMenu(null)}
        groups={menuGroups}
      />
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
      <FeedbackDialog open={isFeedbackOpen} onClose={() => setIsFeedbackOpen(false)} />
      <ConfirmDialog
        open={isQuitConfirmOpen}
        title={UNSAVED_TITLE}
        description="未保存の作業データは破棄されます。アプリを終了してよろしいですか？"
        confirmLabel="終了する"
        onConfirm={() => {
          destroyWindow().catch((error: unknown) => console.error("[quit]", error));
        }}
        onCancel={() => setIsQuitConfirmOpen(false)}
      />
      <ConfirmDialog
        open={isClosePdfConfirmOpen}
        title={UNSAVED_TITLE}
        description="未保存の作業データは破棄されます。PDFを閉じてよろしいですか？"
        confirmLabel="閉じる"
        onConfirm={closePdf}
        onCancel={() => setIsClosePdfConfirmOpen(false)}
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
