// The settings tab for the OCR rectangle and the sort rules: a page preview to draw on beside the
// editor of the rectangle's numbers and the rule list. Edits stay here until saved.
import { useMemo, useState } from "react";
import type { PageRuleMap } from "../hooks/useSortConfig";
import type { TestOcrResult } from "../hooks/useOcrRunner";
import type { OcrRegion, SortRule } from "../types/config";
import type { PageEntry } from "../types/page";
import { useThumbnail } from "../lib/thumbnailStore";
import { OcrAndRulesEditor } from "./OcrAndRulesEditor";
import { RegionPreview } from "./RegionPreview";

interface SortOcrTabProps {
  sortRules: SortRule[];
  ocrRegion: OcrRegion;
  pages: PageEntry[];
  pageRuleMap: PageRuleMap;
  onSaveOcrRegion: (region: OcrRegion) => unknown;
  onSaveSortRules: (rules: SortRule[]) => unknown;
  onTestOcr: (region: OcrRegion, position: number) => Promise<TestOcrResult>;
  onRunOcr: () => unknown;
  isOcrRunning: boolean;
}

export function SortOcrTab({
  sortRules,
  ocrRegion,
  pages,
  pageRuleMap,
  onSaveOcrRegion,
  onSaveSortRules,
  onTestOcr,
  onRunOcr,
  isOcrRunning,
}: SortOcrTabProps) {
  const [currentPage, setCurrentPage] = useState(0);
  const [localRegion, setLocalRegion] = useState(ocrRegion);
  const [showUnmatchedOnly, setShowUnmatchedOnly] = useState(false);

  // A save or an import replaces the rectangle being edited.
  const [savedRegion, setSavedRegion] = useState(ocrRegion);
  if (ocrRegion !== savedRegion) {
    setSavedRegion(ocrRegion);
    setLocalRegion(ocrRegion);
  }

  const unmatched = useMemo(
    () => pages.flatMap((page, position) => ((pageRuleMap.get(page.id) ?? null) === null ? [position] : [])),
    [pages, pageRuleMap],
  );
  const visible = useMemo(
    () => (showUnmatchedOnly ? unmatched : pages.map((_, position) => position)),
    [showUnmatchedOnly, unmatched, pages],
  );

  // The shown page follows the filter: a page it hides gives way to the first one it shows.
  const [firstVisible] = visible;
  if (firstVisible !== undefined && !visible.includes(currentPage)) setCurrentPage(firstVisible);

  const page = pages[currentPage];
  const previewImageUrl = useThumbnail(page) || null;
  const ruleIndex = page ? (pageRuleMap.get(page.id) ?? null) : null;
  const currentPosition = visible.indexOf(currentPage);
  const step = (by: number) => {
    const target = visible[currentPosition + by];
    if (target !== undefined) setCurrentPage(target);
  };

  return (
    // Stacked, the preview keeps its 45 % of the height however many rules there are: the editor
    // takes the rest and scrolls.
    <div className="flex h-full min-h-[600px] flex-col gap-4 min-[1280px]:flex-row">
      <div className="h-[45%] min-h-0 min-w-0 shrink-0 min-[1280px]:h-full min-[1280px]:flex-1">
        {pages.length === 0 ? (
          <div className="flex h-full items-center justify-center rounded-md border border-dashed border-border text-sm text-muted-foreground">
            PDFを開いてからOCR設定をテストできます
          </div>
        ) : (
          <RegionPreview
            currentPage={currentPage}
            onPrevPage={() => step(-1)}
            onNextPage={() => step(1)}
            canGoPrev={currentPosition > 0}
            canGoNext={currentPosition < visible.length - 1}
            localRegion={localRegion}
            onRegionChange={setLocalRegion}
            pageCount={pages.length}
            visibleCount={visible.length}
            currentPosition={currentPosition}
            previewImageUrl={previewImageUrl}
            matchedRuleLabel={ruleIndex === null ? null : (sortRules[ruleIndex]?.label ?? null)}
            ocrResultText={page?.drawingNumber ?? null}
            showUnmatchedOnly={showUnmatchedOnly}
            onToggleUnmatchedOnly={setShowUnmatchedOnly}
            unmatchedCount={unmatched.length}
          />
        )}
      </div>
      <div className="min-h-0 flex-1 overflow-y-auto min-[1280px]:w-[600px] min-[1280px]:flex-none">
        <OcrAndRulesEditor
          sortRules={sortRules}
          localRegion={localRegion}
          onRegionChange={setLocalRegion}
          onSaveRegion={onSaveOcrRegion}
          onSaveRules={onSaveSortRules}
          onTestOcr={onTestOcr}
          onRunOcr={onRunOcr}
          isOcrRunning={isOcrRunning}
          currentPage={currentPage}
          pageCount={pages.length}
          pageRuleMap={pageRuleMap}
        />
      </div>
    </div>
  );
}
