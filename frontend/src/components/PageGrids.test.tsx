import { fireEvent, render, screen } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { IDLE_DRAG_STATE, viewDragState } from "../lib/viewDragState";
import { selectPages } from "../lib/workAreaStore";
import { makeConfig } from "../test/config";
import { makePages } from "../test/pages";
import { GroupedGrid } from "./GroupedGrid";
import { SortableGrid, type GridViewProps } from "./SortableGrid";

const pages = makePages(4).map((page, i) => ({ ...page, drawingNumber: `D-${i}` }));
const ids = pages.map((page) => page.id);
const pageRuleMap = new Map<string, number | null>(ids.map((id, i) => [id, i === 2 ? 1 : 0]));

beforeEach(() => selectPages(new Set([ids[1] as string])));

function gridProps(change: Partial<GridViewProps> = {}): GridViewProps {
  return {
    pages,
    zoomLevel: 1,
    mainFilePath: "/d/set.pdf",
    dragState: IDLE_DRAG_STATE,
    onSelectPage: vi.fn(),
    onOpenPreview: vi.fn(),
    onContextMenu: vi.fn(),
    onDeselectAll: vi.fn(),
    onStartEdit: vi.fn(),
    onUpdateDrawingNumber: vi.fn(),
    onRotatePage: vi.fn(),
    onZoomChange: vi.fn(),
    ...change,
  };
}

const badges = () =>
  [...document.querySelectorAll<HTMLElement>("[data-page-id]")].map((card) => [
    card.dataset.pageId,
    card.querySelector("span")?.textContent,
  ]);

describe("SortableGrid", () => {
  it("numbers the shown cards from 1 and marks the selected one", () => {
    render(<SortableGrid {...gridProps({ pages: [pages[3], pages[1]] as typeof pages })} />);
    expect(badges()).toEqual([
      [ids[3], "1"],
      [ids[1], "2"],
    ]);
    expect(document.querySelector("[data-selected]")?.getAttribute("data-page-id")).toBe(ids[1]);
  });

  it("a click on the background deselects all; a click on a card does not reach it", () => {
    const props = gridProps();
    render(<SortableGrid {...props} />);
    fireEvent.click(screen.getByText("p.1 | set.pdf"));
    expect(props.onDeselectAll).not.toHaveBeenCalled();
    fireEvent.click(screen.getByTestId("page-grid"));
    expect(props.onDeselectAll).toHaveBeenCalledOnce();
  });

  it.each([
    [{ ctrlKey: true, deltaY: 120 }, 0.9, false],
    [{ metaKey: true, deltaY: -3 }, 1.1, false],
    [{ deltaY: 120 }, undefined, true],
  ])("wheel %j zooms to %s (default kept: %s)", (wheel, zoom, kept) => {
    const props = gridProps();
    render(<SortableGrid {...props} />);
    expect(fireEvent.wheel(screen.getByText("p.2 | set.pdf"), wheel)).toBe(kept);
    expect(props.onZoomChange).toHaveBeenCalledTimes(zoom === undefined ? 0 : 1);
    if (zoom !== undefined) expect(props.onZoomChange).toHaveBeenCalledWith(zoom);
  });

  it("columns are at least 180 × zoom pixels wide", () => {
    render(<SortableGrid {...gridProps({ zoomLevel: 1.3 })} />);
    const grid = screen.getByTestId("page-grid").querySelector<HTMLElement>(".grid");
    expect(grid?.style.gridTemplateColumns).toBe("repeat(auto-fill, minmax(234px, 1fr))");
  });

  it("side-panel drag: marker before the entry under the pointer, even when a search hides entries", () => {
    // Entry 2 is hidden; the insertion index 3 names entry 3 of the whole list.
    const shown = [pages[0], pages[1], pages[3]] as typeof pages;
    const { rerender } = render(
      <SortableGrid {...gridProps({ pages: shown, dragState: viewDragState(pages, 3, true, false) })} />,
    );
    const marker = screen.getByTestId("insertion-marker");
    expect(marker.nextElementSibling?.getAttribute("data-page-id")).toBe(ids[3]);
    expect(screen.getByTestId("main-grid-end").textContent).toBe("末尾に挿入");
    rerender(<SortableGrid {...gridProps({ pages: shown, dragState: viewDragState(pages, 4, true, false) })} />);
    expect(screen.getAllByTestId("insertion-marker")).toHaveLength(1);
    expect(screen.getByTestId("main-grid-end").contains(screen.getByTestId("insertion-marker"))).toBe(true);
    rerender(
      <SortableGrid {...gridProps({ pages: shown, dragState: { ...IDLE_DRAG_STATE, isDropAnimating: true } })} />,
    );
    expect(screen.queryByTestId("main-grid-end")).toBeNull();
    expect(screen.getByTestId("page-grid").className).toContain("pointer-events-none");
  });
});

describe("GroupedGrid", () => {
  it("A, A, B, A: three groups; collapsing an A group collapses both, numbers stay", () => {
    render(<GroupedGrid {...gridProps()} config={makeConfig(["A", "B"])} pageRuleMap={pageRuleMap} />);
    const headers = screen.getAllByRole("button", { expanded: true });
    expect(headers.map((header) => header.textContent)).toEqual(["A(2)", "B(1)", "A(1)"]);
    fireEvent.click(headers[2] as HTMLElement);
    expect(screen.getAllByRole("button", { expanded: false })).toHaveLength(2);
    expect(badges()).toEqual([[ids[2], "3"]]);
  });

  it("before the settings load every page is under 未分類", () => {
    render(<GroupedGrid {...gridProps()} config={null} pageRuleMap={pageRuleMap} />);
    expect(screen.getAllByRole("button", { expanded: true }).map((header) => header.textContent)).toEqual([
      "未分類(2)",
      "未分類(1)",
      "未分類(1)",
    ]);
  });
});
