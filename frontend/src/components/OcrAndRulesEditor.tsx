// The editor beside the page preview: the OCR rectangle's numbers with test read and full run, the
// correction pattern of the test result, and the sort-rule list (drag to reorder, add, remove, save).
import { DndContext, PointerSensor, closestCenter, useSensor, useSensors } from "@dnd-kit/core";
import type { DragEndEvent, Modifier } from "@dnd-kit/core";
import { SortableContext, arrayMove, verticalListSortingStrategy } from "@dnd-kit/sortable";
import { Check, CircleHelp, Copy, Loader2, Plus, Save, ScanText } from "lucide-react";
import { useEffect, useMemo, useRef, useState } from "react";
import type { PageRuleMap } from "../hooks/useSortConfig";
import type { TestOcrResult } from "../hooks/useOcrRunner";
import { toCorrectionPattern } from "../lib/correctionPattern";
import { matchCounts, newRule, updateRule, type RuleTextField } from "../lib/ruleEdits";
import type { OcrRegion, SortRule } from "../types/config";
import { RegionField } from "./RegionField";
import { SettingsSection } from "./SettingsSection";
import { SortRuleRow } from "./SortRuleRow";
import { Button } from "./ui/Button";
import { Tooltip } from "./ui/Tooltip";

interface OcrAndRulesEditorProps {
  sortRules: SortRule[];
  localRegion: OcrRegion;
  onRegionChange: (region: OcrRegion) => void;
  onSaveRegion: (region: OcrRegion) => unknown;
  onSaveRules: (rules: SortRule[]) => unknown;
  onTestOcr: (region: OcrRegion, position: number) => Promise<TestOcrResult>;
  onRunOcr: () => unknown;
  isOcrRunning: boolean;
  currentPage: number;
  pageCount: number;
  pageRuleMap: PageRuleMap;
}

const RULE_HELP = [
  "補正パターン（読み替えルール）",
  "@ = 英字として補正",
  "# = 数字として補正",
  "* = 補正しない",
  "英数字 = その文字に強制置換",
  "例：「@@######」「@@###D##」",
  "末尾条件",
  "00 = 末尾が「00」に完全一致",
  "01+ = 末尾が01以上（+で範囲指定）",
  "任意の文字列 = 末尾に完全一致",
].join("\n");

const REGION_FIELDS = [
  ["x", "X"],
  ["y", "Y"],
  ["w", "幅"],
  ["h", "高さ"],
] as const;

const COPIED_MS = 1500;

/** Rows move along the list only. */
const verticalOnly: Modifier = ({ transform }) => ({ ...transform, x: 0 });

const savedRowIds = (rules: SortRule[]) => rules.map((_, index) => `rule-${index}`);

export function OcrAndRulesEditor({
  sortRules,
  localRegion,
  onRegionChange,
  onSaveRegion,
  onSaveRules,
  onTestOcr,
  onRunOcr,
  isOcrRunning,
  currentPage,
  pageCount,
  pageRuleMap,
}: OcrAndRulesEditorProps) {
  const [rules, setRules] = useState(sortRules);
  const [rowIds, setRowIds] = useState(() => savedRowIds(sortRules));
  const [isTesting, setIsTesting] = useState(false);
  const [testResult, setTestResult] = useState<TestOcrResult | null>(null);
  const [testError, setTestError] = useState<string | null>(null);
  const [copied, setCopied] = useState(false);
  const copiedTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const [regionOpen, setRegionOpen] = useState(true);
  const [rulesOpen, setRulesOpen] = useState(true);

  // Saved rules that change (a save, an import) replace the local list and its row ids.
  const [savedRules, setSavedRules] = useState(sortRules);
  if (sortRules !== savedRules) {
    setSavedRules(sortRules);
    setRules(sortRules);
    setRowIds(savedRowIds(sortRules));
  }
  useEffect(() => () => clearTimeout(copiedTimer.current ?? undefined), []);

  const counts = useMemo(() => matchCounts(pageRuleMap), [pageRuleMap]);
  // The handle starts a drag at once: rows hold text fields, so no click has to be told apart.
  const sensors = useSensors(useSensor(PointerSensor));
  const pattern = testResult ? toCorrectionPattern(testResult.text) : null;

  const testRead = async () => {
    setTestResult(null);
    setTestError(null);
    setIsTesting(true);
    try {
      setTestResult(await onTestOcr(localRegion, currentPage));
    } catch (error) {
      setTestError(`エラー: ${error instanceof Error ? error.message : String(error)}`);
    } finally {
      setIsTesting(false);
    }
  };

  const copyPattern = () => {
    if (pattern === null) return;
    navigator.clipboard.writeText(pattern).then(
      () => {
        setCopied(true);
        clearTimeout(copiedTimer.current ?? undefined);
        copiedTimer.current = setTimeout(() => setCopied(false), COPIED_MS);
      },
      (error: unknown) => console.error("[clipboard]", error),
    );
  };

  const onDragEnd = ({ active, over }: DragEndEvent) => {
    if (!over || active.id === over.id) return;
    const from = rowIds.indexOf(String(active.id));
    const to = rowIds.indexOf(String(over.id));
    if (from < 0 || to < 0) return;
    setRules(arrayMove(rules, from, to));
    setRowIds(arrayMove(rowIds, from, to));
  };

  const addRule = () => {
    setRules([...rules, newRule()]);
    setRowIds([...rowIds, `rule-${Date.now()}`]);
  };
  const removeRule = (index: number) => {
    setRules(rules.filter((_, i) => i !== index));
    setRowIds(rowIds.filter((_, i) => i !== index));
  };
  const editRule = (index: number, field: RuleTextField, value: string) =>
    setRules(rules.map((rule, i) => (i === index ? updateRule(rule, field, value) : rule)));

  return (
    <div className="flex flex-col gap-4">
      <SettingsSection title="OCR読み取り領域" open={regionOpen} onToggle={() => setRegionOpen(!regionOpen)}>
        <div className="flex items-center justify-between gap-2">
          <p className="text-xs text-muted-foreground">プレビュー上でドラッグして選択するか、数値で微調整</p>
          <Button size="sm" onClick={() => onSaveRegion(localRegion)}>
            <Save />
            OCR設定を保存
          </Button>
        </div>
        <div className="grid grid-cols-4 gap-2">
          {REGION_FIELDS.map(([key, label]) => (
            <RegionField
              key={key}
              label={label}
              value={localRegion[key]}
              onChange={(value) => onRegionChange({ ...localRegion, [key]: value })}
            />
          ))}
        </div>
        <div className="flex gap-2">
          <Button size="sm" variant="outline" disabled={isTesting || pageCount === 0} onClick={() => void testRead()}>
            <ScanText />
            テスト読み取り
          </Button>
          <Button size="sm" variant="outline" disabled={isOcrRunning || pageCount === 0} onClick={() => onRunOcr()}>
            {isOcrRunning && <Loader2 className="animate-spin" />}
            全ページOCR
          </Button>
        </div>
        <dl className="grid grid-cols-[auto_1fr] items-center gap-x-3 gap-y-1 text-sm">
          <dt className="text-muted-foreground">読み取り結果</dt>
          <dd className="font-mono" data-testid="ocr-test-result">
            {isTesting ? "読み取り中..." : (testError ?? testResult?.text ?? "—")}
          </dd>
          <dt className="text-muted-foreground">補正パターン</dt>
          <dd className="flex items-center gap-2 font-mono">
            <span data-testid="ocr-test-pattern">{pattern ?? "—"}</span>
            <Tooltip text={copied ? "コピーしました" : "補正パターンをコピー"}>
              <Button
                size="icon"
                variant="ghost"
                className="size-7"
                aria-label="補正パターンをコピー"
                disabled={pattern === null}
                onClick={copyPattern}
              >
                {copied ? <Check /> : <Copy />}
              </Button>
            </Tooltip>
          </dd>
        </dl>
      </SettingsSection>

      <SettingsSection
        title="ソート順序・読み替えルール"
        open={rulesOpen}
        onToggle={() => setRulesOpen(!rulesOpen)}
        help={
          <Tooltip text={RULE_HELP}>
            <button type="button" aria-label="読み替えルールの書き方" className="text-muted-foreground">
              <CircleHelp className="size-4" />
            </button>
          </Tooltip>
        }
      >
        <div className="flex gap-2">
          <Button size="sm" variant="outline" onClick={addRule}>
            <Plus />
            追加
          </Button>
          <Button size="sm" onClick={() => onSaveRules(rules)}>
            <Save />
            ソート順を保存
          </Button>
        </div>
        <DndContext
          sensors={sensors}
          collisionDetection={closestCenter}
          modifiers={[verticalOnly]}
          onDragEnd={onDragEnd}
        >
          <table className="w-full table-fixed text-left text-xs">
            <thead className="text-muted-foreground">
              <tr>
                <th className="w-6" />
                <th className="px-1 font-medium">図番の先頭</th>
                <th className="px-1 font-medium">細分類</th>
                <th className="px-1 font-medium">末尾条件</th>
                <th className="px-1 font-medium">表示ラベル</th>
                <th className="px-1 font-medium">補正パターン</th>
                <th className="w-14 px-1 text-center font-medium">件数</th>
                <th className="w-8" />
              </tr>
            </thead>
            <tbody>
              <SortableContext items={rowIds} strategy={verticalListSortingStrategy}>
                {rules.map((rule, index) => {
                  const id = rowIds[index] ?? `rule-${index}`;
                  return (
                    <SortRuleRow
                      key={id}
                      id={id}
                      index={index}
                      rule={rule}
                      matchCount={counts.get(index) ?? 0}
                      onUpdate={editRule}
                      onRemove={removeRule}
                    />
                  );
                })}
              </SortableContext>
            </tbody>
          </table>
        </DndContext>
      </SettingsSection>
    </div>
  );
}
