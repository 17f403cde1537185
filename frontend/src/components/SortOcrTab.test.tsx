import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { makePages } from "../test/pages";
import type { OcrRegion, SortRule } from "../types/config";
import type { PageEntry } from "../types/page";
import { SortOcrTab } from "./SortOcrTab";
import { TooltipProvider } from "./ui/Tooltip";

// jsdom draws nothing; the preview copes with a canvas without a context.
vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockReturnValue(null);

const saved: SortRule[] = [
  { prefix: "A", sub: null, suffix_filter: null, label: "意匠", pattern: null },
  { prefix: "S", sub: null, suffix_filter: null, label: "構造", pattern: "@-###" },
];
const region: OcrRegion = { x: 0.75, y: 0.85, w: 0.25, h: 0.15 };

function renderTab({ pages = makePages(3), ruleMap = new Map<string, number | null>(), rules = saved } = {}) {
  const props = {
    sortRules: rules,
    ocrRegion: region,
    pages,
    pageRuleMap: ruleMap,
    onSaveOcrRegion: vi.fn(),
    onSaveSortRules: vi.fn(),
    onTestOcr: vi.fn(),
    onRunOcr: vi.fn(),
    isOcrRunning: false,
  };
  const view = render(
    <TooltipProvider>
      <SortOcrTab {...props} />
    </TooltipProvider>,
  );
  const rerender = (change: Partial<typeof props>) =>
    view.rerender(
      <TooltipProvider>
        <SortOcrTab {...props} {...change} />
      </TooltipProvider>,
    );
  return { ...view, props, rerender };
}

const rows = () => screen.getAllByTestId("sort-rule-row");
const field = (label: string, row: number) => screen.getByLabelText(`${label} ${row}`) as HTMLInputElement;

describe("SortOcrTab", () => {
  it("without pages shows only the hint, and both OCR buttons are disabled", () => {
    renderTab({ pages: [] as PageEntry[] });
    expect(screen.getByText("PDFを開いてからOCR設定をテストできます")).toBeTruthy();
    expect(screen.queryByTestId("region-canvas")).toBeNull();
    expect(screen.getByRole("button", { name: "テスト読み取り" }).hasAttribute("disabled")).toBe(true);
    expect(screen.getByRole("button", { name: "全ページOCR" }).hasAttribute("disabled")).toBe(true);
  });

  it("the unmatched filter jumps to the first unmatched page; with none, the label shows 0/0", () => {
    const pages = makePages(3);
    const ruleMap = new Map<string, number | null>([
      [pages[0]!.id, 0],
      [pages[1]!.id, null],
      [pages[2]!.id, 1],
    ]);
    const { rerender } = renderTab({ pages, ruleMap });
    expect(screen.getByTestId("region-page-label").textContent).toBe("p.1 / 3");
    fireEvent.click(screen.getByRole("switch", { name: "未マッチのみ (1)" }));
    expect(screen.getByTestId("region-page-label").textContent).toBe("p.2 (1/1)");

    rerender({ pageRuleMap: new Map([...ruleMap, [pages[1]!.id, 0]]) });
    expect(screen.getByTestId("region-page-label").textContent).toBe("p.2 (0/0)");
    expect(screen.getByRole("button", { name: "前のページ" }).hasAttribute("disabled")).toBe(true);
    expect(screen.getByRole("button", { name: "次のページ" }).hasAttribute("disabled")).toBe(true);
  });

  it("number fields show two decimals and save the rectangle being edited; not a number sets 0", () => {
    const { props } = renderTab();
    const x = screen.getByLabelText("X") as HTMLInputElement;
    fireEvent.focus(x);
    fireEvent.change(x, { target: { value: "0.3" } });
    fireEvent.blur(x);
    expect(x.value).toBe("0.30");
    fireEvent.change(screen.getByLabelText("高さ"), { target: { value: "" } });
    fireEvent.click(screen.getByRole("button", { name: "OCR設定を保存" }));
    expect(props.onSaveOcrRegion).toHaveBeenCalledWith({ ...region, x: 0.3, h: 0 });
  });

  it("a test read shows the text and its correction pattern, or the error", async () => {
    const { props } = renderTab();
    props.onTestOcr.mockResolvedValueOnce({ text: "AB-1234", raw: "AB-l234" }).mockRejectedValueOnce("PDF未読み込み");
    const test = screen.getByRole("button", { name: "テスト読み取り" });
    await act(async () => fireEvent.click(test));
    expect(props.onTestOcr).toHaveBeenCalledWith(region, 0);
    expect(screen.getByTestId("ocr-test-result").textContent).toBe("AB-1234");
    expect(screen.getByTestId("ocr-test-pattern").textContent).toBe("@@-####");
    await act(async () => fireEvent.click(test));
    expect(screen.getByTestId("ocr-test-result").textContent).toBe("エラー: PDF未読み込み");
    expect(screen.getByTestId("ocr-test-pattern").textContent).toBe("—");
  });

  it("edits, adds and removes rules locally, saves the list as it stands, and row ids follow the saved list", () => {
    const pages = makePages(2);
    const ruleMap = new Map<string, number | null>([
      [pages[0]!.id, 1],
      [pages[1]!.id, 1],
    ]);
    const { props, rerender } = renderTab({ pages, ruleMap });
    expect(within(rows()[1]!).getByTestId("rule-match-count").textContent).toBe("2件");
    expect(within(rows()[0]!).getByTestId("rule-match-count").textContent).toBe("—");

    fireEvent.change(field("図番の先頭", 1), { target: { value: "ar" } });
    fireEvent.change(field("末尾条件", 2), { target: { value: "01+" } });
    fireEvent.click(screen.getByRole("button", { name: "追加" }));
    fireEvent.click(screen.getByRole("button", { name: "ルール 2 を削除" }));
    expect(field("表示ラベル", 2).value).toBe("新規ルール");
    fireEvent.click(screen.getByRole("button", { name: "ソート順を保存" }));
    const savedList = [
      { ...saved[0]!, prefix: "AR" },
      { prefix: "", sub: null, suffix_filter: null, label: "新規ルール", pattern: "" },
    ];
    expect(props.onSaveSortRules).toHaveBeenCalledWith(savedList);

    // The saved record coming back replaces the local list (an unsaved edit is lost).
    fireEvent.change(field("表示ラベル", 1), { target: { value: "unsaved" } });
    rerender({ sortRules: savedList });
    expect(field("表示ラベル", 1).value).toBe("意匠");
  });
});
