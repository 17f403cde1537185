import { render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { selectPages } from "../lib/workAreaStore";
import { makePages } from "../test/pages";
import type { ViewMode } from "../types/page";
import { DragOverlayContent } from "./DragOverlayContent";

const pages = makePages(4).map((page, i) => ({ ...page, drawingNumber: i === 0 ? "A-1" : null }));
const side = makePages(2, "/d/extra.pdf").map((page) => ({ ...page, id: `add-${page.id}` }));

function overlay(activeId: string, viewMode: ViewMode, selected: string[] = [], selectedSide: string[] = []) {
  selectPages(new Set(selected));
  render(
    <DragOverlayContent
      activeId={activeId}
      pages={pages}
      additionalPages={side}
      zoomLevel={1.2}
      viewMode={viewMode}
      selectedSidePanelIds={new Set(selectedSide)}
    />,
  );
  return screen.queryByTestId("drag-overlay");
}

const [p0, p1, p2] = pages.map((page) => page.id) as [string, string, string];
const [s0, s1] = side.map((page) => page.id) as [string, string];

describe("DragOverlayContent", () => {
  it.each<[string, string, ViewMode, string[], string[], string | null]>([
    ["one main page in the grid", p1, "grid", [], [], "p.2"],
    ["an unselected page while others are selected: one card", p1, "grid", [p0, p2], [], "p.2"],
    ["the selection moving", p2, "grid", [p0, p2], [], "2ページを移動中"],
    ["side-panel selection inserted", `side-${s1}`, "grid", [], [s0, s1], "2ページを挿入中"],
    ["an unselected side-panel page while two others are selected", `side-${s1}`, "grid", [p0, p1], [s0], "p.2"],
    ["table: drawing number", p0, "table", [], [], "A-1"],
    ["table: page number without one", p1, "table", [], [], "p.2"],
    ["table: the selection moving", p0, "table", [p0, p1, p2], [], "3 ページを移動中3"],
    ["table: side-panel pages inserted", `side-${s0}`, "table", [], [s0, s1], "2 ページを挿入中2"],
    ["an entry that is gone shows nothing", "gone", "grid", [], [], null],
    ["an entry that is gone shows nothing in the table", "gone", "table", [], [], null],
  ])("%s", (_, active, mode, selected, selectedSide, text) => {
    expect(overlay(active, mode, selected, selectedSide)?.textContent ?? null).toBe(text);
  });

  it("a single card is 180 × zoom pixels wide", () => {
    expect(overlay(p1, "grid")?.style.width).toBe("216px");
  });
});
