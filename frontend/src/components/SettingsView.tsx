// The settings screen in place of the work area: a column of tabs and the chosen tab's content.
import { ScanText, SlidersHorizontal } from "lucide-react";
import type { PageRuleMap } from "../hooks/useSortConfig";
import type { TestOcrResult } from "../hooks/useOcrRunner";
import { cn } from "../lib/cn";
import type { AppConfig, OcrRegion, SortRule } from "../types/config";
import type { PageEntry } from "../types/page";
import { AppSettingsTab } from "./AppSettingsTab";
import { SortOcrTab } from "./SortOcrTab";

export type SettingsTab = "sort-ocr" | "app";

interface SettingsViewProps {
  activeTab: SettingsTab;
  onTabChange: (tab: SettingsTab) => void;
  config: AppConfig | null;
  pages: PageEntry[];
  pageRuleMap: PageRuleMap;
  onSaveOcrRegion: (region: OcrRegion) => unknown;
  onSaveSortRules: (rules: SortRule[]) => unknown;
  onTestOcr: (region: OcrRegion, position: number) => Promise<TestOcrResult>;
  onRunOcr: () => unknown;
  isOcrRunning: boolean;
  onSaveSettings: (fields: Partial<AppConfig>) => unknown;
  onConfigImported: (config: AppConfig) => void;
}

const TABS = [
  { tab: "sort-ocr", label: "ソート・OCR", Icon: ScanText },
  { tab: "app", label: "アプリ設定", Icon: SlidersHorizontal },
] as const;

export function SettingsView({
  activeTab,
  onTabChange,
  config,
  pages,
  pageRuleMap,
  onSaveOcrRegion,
  onSaveSortRules,
  onTestOcr,
  onRunOcr,
  isOcrRunning,
  onSaveSettings,
  onConfigImported,
}: SettingsViewProps) {
  return (
    <div className="flex h-full min-h-0">
      <nav
        role="tablist"
        aria-orientation="vertical"
        className="flex w-44 shrink-0 flex-col gap-1 border-r border-border p-2"
      >
        {TABS.map(({ tab, label, Icon }) => (
          <button
            key={tab}
            type="button"
            role="tab"
            aria-selected={activeTab === tab}
            onClick={() => onTabChange(tab)}
            className={cn(
              "flex items-center gap-2 rounded-md px-3 py-2 text-left text-sm",
              activeTab === tab ? "bg-primary text-primary-foreground" : "hover:bg-muted",
            )}
          >
            <Icon className="size-4" />
            {label}
          </button>
        ))}
      </nav>
      <div role="tabpanel" className="min-h-0 min-w-0 flex-1 overflow-auto p-4">
        {activeTab === "sort-ocr" ? (
          config !== null && (
            <SortOcrTab
              sortRules={config.sort_rules}
              ocrRegion={config.ocr_region}
              pages={pages}
              pageRuleMap={pageRuleMap}
              onSaveOcrRegion={onSaveOcrRegion}
              onSaveSortRules={onSaveSortRules}
              onTestOcr={onTestOcr}
              onRunOcr={onRunOcr}
              isOcrRunning={isOcrRunning}
            />
          )
        ) : (
          <AppSettingsTab config={config} onSave={onSaveSettings} onConfigImported={onConfigImported} />
        )}
      </div>
    </div>
  );
}
