// The settings record as the page holds it, and the rule-derived collections of the page list that
// follow every change of the list or of the record.
import { useCallback, useEffect, useRef, useState } from "react";
import { toast } from "sonner";
import { checkUnclassified, getPageRuleMatches, getSortConfig, saveSortConfig } from "../lib/commands";
import type { RuleQueryPages } from "../lib/commands";
import { toErrorMessage } from "../lib/errorMessage";
import type { AppConfig, OcrRegion, SortRule } from "../types/config";
import type { PageEntry } from "../types/page";

export type PageRuleMap = Map<string, number | null>;

const sameQuestion = (a: RuleQueryPages, b: RuleQueryPages) =>
  a.length === b.length && a.every(([id, number], i) => b[i]![0] === id && b[i]![1] === number);

const sameMembers = (a: ReadonlySet<string>, b: ReadonlySet<string>) =>
  a.size === b.size && [...a].every((id) => b.has(id));

const sameEntries = (a: PageRuleMap, b: PageRuleMap) =>
  a.size === b.size && [...a].every(([id, rule]) => b.has(id) && b.get(id) === rule);

export function useSortConfig(pages: PageEntry[]) {
  const [config, setConfigState] = useState<AppConfig | null>(null);
  const [showUnclassifiedOnly, setShowUnclassifiedOnly] = useState(false);
  const [unclassifiedIds, setUnclassifiedIds] = useState<Set<string>>(() => new Set());
  const [pageRuleMap, setPageRuleMap] = useState<PageRuleMap>(() => new Map());
  // Saves merge into the record as last stored, also when two come before a render.
  const configRef = useRef<AppConfig | null>(null);
  const setConfig = useCallback((next: AppConfig) => {
    configRef.current = next;
    setConfigState(next);
  }, []);

  useEffect(() => {
    getSortConfig().then(setConfig, (error: unknown) => console.error("[get_sort_config]", error));
  }, [setConfig]);

  // Numbers the refreshes: answers of a request that a newer one has replaced are dropped, so an
  // answer arriving late never puts back the classification of an older list or older rules.
  const refreshGeneration = useRef(0);
  // The question last asked. A new list that asks it again (a save renumbers the pages, an edit moves
  // them) keeps the answer it has or is waiting for.
  const asked = useRef<{ pairs: RuleQueryPages; config: AppConfig | null } | null>(null);
  // An emptied list has nothing to ask about: its collections empty at once.
  const [queriedPages, setQueriedPages] = useState(pages);
  if (pages !== queriedPages) {
    setQueriedPages(pages);
    if (pages.length === 0) {
      setUnclassifiedIds(new Set());
      setPageRuleMap(new Map());
    }
  }
  useEffect(() => {
    if (pages.length === 0) {
      ++refreshGeneration.current;
      asked.current = null;
      return;
    }
    const pairs: RuleQueryPages = pages.map((page) => [page.id, page.drawingNumber || null]);
    const last = asked.current;
    if (last !== null && last.config === config && sameQuestion(last.pairs, pairs)) return;
    asked.current = { pairs, config };
    const generation = ++refreshGeneration.current;
    Promise.all([checkUnclassified(pairs), getPageRuleMatches(pairs)]).then(
      ([unclassified, matches]) => {
        if (generation !== refreshGeneration.current) return;
        // The same answer keeps the same collections: the views that read them do not render again.
        const ids = new Set(unclassified);
        const map: PageRuleMap = new Map(matches);
        setUnclassifiedIds((current) => (sameMembers(current, ids) ? current : ids));
        setPageRuleMap((current) => (sameEntries(current, map) ? current : map));
      },
      (error: unknown) => {
        if (generation === refreshGeneration.current) asked.current = null;
        console.error("[rule query]", error);
      },
    );
  }, [pages, config]);

  const save = useCallback(
    async (change: Partial<AppConfig>, success: string | null, fallback: string) => {
      const current = configRef.current;
      if (current === null) return;
      const next = { ...current, ...change };
      try {
        await saveSortConfig(next);
      } catch (error) {
        toast.error(toErrorMessage(error, fallback));
        return;
      }
      setConfig(next);
      if (success !== null) toast.success(success);
    },
    [setConfig],
  );

  const handleSaveSortRules = useCallback(
    (rules: SortRule[]) => save({ sort_rules: rules }, "ソート順序を保存しました", "ソート設定の保存に失敗"),
    [save],
  );
  const handleSaveOcrRegion = useCallback(
    (region: OcrRegion) => save({ ocr_region: region }, "OCR設定を保存しました", "OCR設定の保存に失敗"),
    [save],
  );
  const handleSaveSettings = useCallback(
    (fields: Partial<AppConfig>) => save(fields, null, "設定の保存に失敗"),
    [save],
  );

  const resetConfig = useCallback(() => {
    asked.current = null;
    setShowUnclassifiedOnly(false);
    setUnclassifiedIds(new Set());
    setPageRuleMap(new Map());
  }, []);

  return {
    config,
    setConfig,
    showUnclassifiedOnly,
    setShowUnclassifiedOnly,
    unclassifiedIds,
    pageRuleMap,
    handleSaveSortRules,
    handleSaveOcrRegion,
    handleSaveSettings,
    resetConfig,
  };
}
