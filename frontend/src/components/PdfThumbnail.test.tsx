import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { makePages } from "../test/pages";
import type { PageEntry } from "../types/page";
import { EDITOR_FOCUS_DELAY_MS } from "./DrawingNumberInput";
import { PdfThumbnail, type PdfThumbnailProps } from "./PdfThumbnail";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

const page: PageEntry = { ...(makePages(3)[2] as PageEntry), drawingNumber: "A-101", ocrConfidence: 0.734 };

function renderCard(change: Partial<PdfThumbnailProps> = {}) {
  const props: PdfThumbnailProps = {
    page,
    sequenceNumber: 7,
    isSelected: false,
    isAdded: false,
    isEditing: false,
    onSelect: vi.fn(),
    onDoubleClick: vi.fn(),
    onContextMenu: vi.fn(),
    onStartEdit: vi.fn(),
    onUpdateDrawingNumber: vi.fn(),
    onRotate: vi.fn(),
    ...change,
  };
  const view = render(<PdfThumbnail {...props} />);
  return { props, view };
}

describe("PdfThumbnail", () => {
  it("shows the sequence number, the drawing number with its confidence and the caption", () => {
    const { view, props } = renderCard({ isAdded: true });
    expect(screen.getByText("7")).toBeTruthy();
    expect(screen.getByText("📌 A-101")).toBeTruthy();
    expect(screen.getByText("73%").dataset.level).toBe("medium");
    expect(screen.getByText("追加")).toBeTruthy();
    expect(screen.getByText("p.3 | set.pdf")).toBeTruthy();
    expect(screen.getByText("読み込み中...")).toBeTruthy();
    view.rerender(
      <PdfThumbnail {...props} page={{ ...page, drawingNumber: null, thumbnailUrl: "data:image/png;base64,AA" }} />,
    );
    expect(screen.getAllByText("未読み取り")).toHaveLength(1);
    expect(screen.getByAltText("ページ 3")).toBeTruthy();
  });

  it("double-clicking the caption edits, the image opens the preview; clicks select with modifiers", () => {
    const { props } = renderCard();
    fireEvent.doubleClick(screen.getByText("p.3 | set.pdf"));
    expect(props.onStartEdit).toHaveBeenCalledWith(page.id);
    expect(props.onDoubleClick).not.toHaveBeenCalled();
    fireEvent.doubleClick(screen.getByText("読み込み中..."));
    expect(props.onDoubleClick).toHaveBeenCalledWith(page.id);
    fireEvent.click(screen.getByText("読み込み中..."), { ctrlKey: true });
    expect(props.onSelect).toHaveBeenCalledWith(page.id, { shiftKey: false, ctrlKey: true, metaKey: false });
    fireEvent.click(screen.getByRole("button", { name: "90° 回転" }));
    expect(props.onRotate).toHaveBeenCalledWith(page.id, 90);
    expect(props.onSelect).toHaveBeenCalledOnce();
    const menu = fireEvent.contextMenu(screen.getByText("読み込み中..."));
    expect(menu).toBe(false); // the browser's own menu is suppressed
    expect(props.onContextMenu).toHaveBeenCalledOnce();
  });

  it.each<[string, (input: HTMLElement) => void, string]>([
    ["Enter commits the text as typed", (input) => fireEvent.keyDown(input, { key: "Enter" }), " B-2 "],
    ["leaving the field commits it", (input) => fireEvent.blur(input), " B-2 "],
    ["Escape puts the old value back", (input) => fireEvent.keyDown(input, { key: "Escape" }), "A-101"],
  ])("inline editor: %s, once", (_, finish, expected) => {
    const { props, view } = renderCard({ isEditing: true });
    const input = screen.getByRole("textbox", { name: "図番" }) as HTMLInputElement;
    expect(input.value).toBe("A-101");
    expect(document.activeElement).not.toBe(input);
    act(() => vi.advanceTimersByTime(EDITOR_FOCUS_DELAY_MS));
    expect(document.activeElement).toBe(input);
    fireEvent.change(input, { target: { value: " B-2 " } });
    finish(input);
    // The page ends the edit; the field's unmount blurs it without a second commit.
    view.rerender(<PdfThumbnail {...props} isEditing={false} />);
    expect(props.onUpdateDrawingNumber).toHaveBeenCalledExactlyOnceWith(page.id, expected);
  });

  it("keys typed in the editor do not reach the page's key bindings", () => {
    const onWindowKey = vi.fn();
    window.addEventListener("keydown", onWindowKey);
    renderCard({ isEditing: true });
    fireEvent.keyDown(screen.getByRole("textbox"), { key: "Delete" });
    window.removeEventListener("keydown", onWindowKey);
    expect(onWindowKey).not.toHaveBeenCalled();
  });
});
