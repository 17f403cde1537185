import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { IDLE_DRAG_STATE, viewDragState } from "../lib/viewDragState";
import { selectPages } from "../lib/workAreaStore";
import { makeConfig } from "../test/config";
import { makePages } from "../test/pages";
import type { PageEntry } from "../types/page";
import { TableView } from "./TableView";
import { TooltipProvider } from "./ui/Tooltip";

const config = makeConfig(["A", "B"]);
const pages = makePages(4).map((page, i) => ({ ...page, drawingNumber: `D-${i}` }));
const ids = pages.map((page) => page.id);
// Rules A, A, B, A: three groups.
const pageRuleMap = new Map<string, number | null>(ids.map((id, i) => [id, i === 2 ? 1 : 0]));

function Harness({
  shown = pages,
  isGrouped = false,
  onZoomChange = () => {},
  zoomLevel = 1,
  insertionIndex = null,
}: {
  shown?: PageEntry[];
  isGrouped?: boolean;
  onZoomChange?: (zoom: number) => void;
  zoomLevel?: number;
  insertionIndex?: number | null;
}) {
  return (
    <TooltipProvider>
      <TableView
        pages={shown}
        config={config}
        pageRuleMap={pageRuleMap}
        isGrouped={isGrouped}
        mainFilePath="/d/set.pdf"
        zoomLevel={zoomLevel}
        dragState={insertionIndex === null ? IDLE_DRAG_STATE : viewDragState(pages, insertionIndex, true, false)}
        onSelectPage={(id) => selectPages(new Set([id]))}
        onStartEdit={() => {}}
        onUpdateDrawingNumber={() => {}}
        onRotatePage={() => {}}
        onZoomChange={onZoomChange}
      />
    </TooltipProvider>
  );
}

const selectedRows = () =>
  screen
    .getAllByRole("row")
    .filter((row) => row.getAttribute("aria-selected") === "true")
    .map((row) => row.dataset.pageId);
const press = (key: string) => fireEvent.keyDown(document.body, { key });
const previewText = () => screen.getByTestId("table-preview").textContent;

describe("TableView", () => {
  it("arrow keys: from nowhere to the first row, then row by row, stopping at the ends", () => {
    render(<Harness />);
    press("ArrowDown");
    expect(selectedRows()).toEqual([ids[0]]);
    press("ArrowUp");
    expect(selectedRows()).toEqual([ids[0]]);
    for (let i = 0; i < 5; i++) press("ArrowDown");
    expect(selectedRows()).toEqual([ids[3]]);
    expect(previewText()).toBe("p.4 | set.pdfD-3");
  });

  it("arrow keys leave text fields alone and are consumed otherwise", () => {
    render(
      <>
        <input aria-label="field" />
        <Harness />
      </>,
    );
    fireEvent.keyDown(screen.getByLabelText("field"), { key: "ArrowDown" });
    expect(selectedRows()).toEqual([]);
    expect(fireEvent.keyDown(document.body, { key: "ArrowDown" })).toBe(false);
  });

  it("a click focuses the row: the preview follows it, and a new page resets the zoom", () => {
    const onZoomChange = vi.fn();
    render(<Harness onZoomChange={onZoomChange} zoomLevel={2} />);
    expect(previewText()).toBe("p.1 | set.pdfD-0");
    fireEvent.click(screen.getByText("D-2"));
    expect(selectedRows()).toEqual([ids[2]]);
    expect(previewText()).toBe("p.3 | set.pdfD-2");
    expect(onZoomChange).toHaveBeenCalledExactlyOnceWith(1);
    press("ArrowUp");
    expect(selectedRows()).toEqual([ids[1]]);
  });

  it("a focused row hidden by the search leaves the preview empty", () => {
    const { rerender } = render(<Harness />);
    fireEvent.click(screen.getByText("D-2"));
    rerender(<Harness shown={pages.filter((_, i) => i !== 2)} />);
    expect(previewText()).toBe("行を選択するとプレビューが表示されます");
    rerender(<Harness shown={[]} />);
    expect(previewText()).toBe("行を選択するとプレビューが表示されます");
  });

  it("grouped: one section per run, collapsing one A run collapses the other; arrows skip hidden rows", () => {
    render(<Harness isGrouped />);
    const headers = screen.getAllByRole("button", { expanded: true });
    expect(headers.map((header) => header.textContent)).toEqual(["A(2)", "B(1)", "A(1)"]);
    fireEvent.click(headers[0] as HTMLElement);
    expect(screen.getAllByRole("button", { expanded: false }).map((header) => header.textContent)).toEqual([
      "A(2)",
      "A(1)",
    ]);
    expect(within(screen.getByTestId("page-table")).queryByText("D-0")).toBeNull();
    press("ArrowDown");
    expect(selectedRows()).toEqual([ids[2]]);
    // Sequence numbers still count every visible entry.
    const row = screen.getAllByRole("row").find((element) => element.dataset.pageId === ids[2]) as HTMLElement;
    expect(within(row).getByText("3")).toBeTruthy();
  });

  it("while side-panel pages are dragged in: the marker row before the entry, the end zone under the table", () => {
    const { rerender } = render(<Harness insertionIndex={2} />);
    const rows = screen.getAllByRole("row", { hidden: true });
    const marker = rows.findIndex((row) => row.dataset.testid === "insertion-marker");
    expect(rows[marker + 1]?.dataset.pageId).toBe(ids[2]);
    expect(screen.getByTestId("main-grid-end").textContent).toBe("末尾に挿入");
    rerender(<Harness insertionIndex={4} />);
    expect(screen.getByTestId("main-grid-end").textContent).toBe("");
    act(() => {});
  });
});
