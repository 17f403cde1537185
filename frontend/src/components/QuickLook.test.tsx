import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { makePages } from "../test/pages";
import { TooltipProvider } from "./ui/Tooltip";
import { QuickLook } from "./QuickLook";

const pages = makePages(3).map((page, i) => ({ ...page, thumbnailUrl: `data:thumb-${i}` }));

function renderPreview(index: number, overrides: { drawingNumber?: string | null; hiRes?: string | null } = {}) {
  const props = {
    onClose: vi.fn(),
    onNavigate: vi.fn(),
    onUpdateDrawingNumber: vi.fn(),
    getHiResUrl: vi.fn(() => overrides.hiRes ?? null),
  };
  const page = { ...pages[index]!, drawingNumber: overrides.drawingNumber ?? null };
  const view = (current = page) => (
    <TooltipProvider>
      <QuickLook isOpen page={current} currentIndex={index} totalPages={pages.length} {...props} />
    </TooltipProvider>
  );
  const result = render(view());
  return { ...props, page, rerender: (next: typeof page) => result.rerender(view(next)) };
}

const box = () => screen.getByRole("img").parentElement as HTMLElement;
const wheel = (deltaY: number, ctrlKey = true) =>
  fireEvent.wheel(screen.getByTestId("quick-look-viewer"), { deltaY, ctrlKey, clientX: 0, clientY: 0 });

describe("QuickLook", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("shows the high-resolution render, else the thumbnail, with the page's place", () => {
    renderPreview(1, { hiRes: "blob:hi" });
    expect(screen.getByRole("img", { name: "ページ 2" }).getAttribute("src")).toBe("blob:hi");
    expect(screen.getByText("2 / 3")).toBeTruthy();
    expect(screen.getByText("p.2 | set.pdf")).toBeTruthy();
  });

  it("falls back to the thumbnail", () => {
    renderPreview(0);
    expect(screen.getByRole("img").getAttribute("src")).toBe("data:thumb-0");
  });

  it("navigates with the arrow keys and closes with Escape, suppressing their default actions", () => {
    const { onNavigate, onClose } = renderPreview(1);
    const right = new KeyboardEvent("keydown", { key: "ArrowRight", cancelable: true });
    window.dispatchEvent(right);
    fireEvent.keyDown(window, { key: "ArrowLeft" });
    expect(onNavigate.mock.calls).toEqual([["next"], ["prev"]]);
    expect(right.defaultPrevented).toBe(true);
    fireEvent.keyDown(window, { key: "Escape" });
    expect(onClose).toHaveBeenCalledOnce();
  });

  it.each([
    [0, true, false],
    [1, false, false],
    [2, false, true],
  ])("disables the buttons at the ends: at page %i previous %s, next %s", (index, prevDisabled, nextDisabled) => {
    renderPreview(index);
    expect(screen.getByRole("button", { name: "前のページ" }).hasAttribute("disabled")).toBe(prevDisabled);
    expect(screen.getByRole("button", { name: "次のページ" }).hasAttribute("disabled")).toBe(nextDisabled);
  });

  it.each([
    ["ArrowRight", () => fireEvent.keyDown(window, { key: "ArrowRight" }), "next"],
    ["ArrowLeft", () => fireEvent.keyDown(window, { key: "ArrowLeft" }), "prev"],
    ["the next button", () => fireEvent.click(screen.getByRole("button", { name: "次のページ" })), "next"],
  ])("%s resets zoom and pan before navigating", (_how, navigate, direction) => {
    const { onNavigate } = renderPreview(1);
    // Off centre, so the zoom also pans.
    fireEvent.wheel(screen.getByTestId("quick-look-viewer"), { deltaY: -1, ctrlKey: true, clientX: 100, clientY: 0 });
    expect(box().style.transform).toMatch(/^translate\(-10[.\d]*px, 0px\) scale\(1\.1\)$/);
    navigate();
    expect(onNavigate).toHaveBeenCalledWith(direction);
    // The page stays the same here (the mock moves nothing), so only the reset brings the zoom back.
    expect(box().style.transform).toBe("translate(0px, 0px) scale(1)");
  });

  it("zooms with Ctrl and the wheel only, up to 5, and a new page starts unzoomed", () => {
    const { rerender } = renderPreview(0);
    wheel(-1, false);
    expect(box().style.transform).toBe("translate(0px, 0px) scale(1)");
    for (let step = 0; step < 30; step++) wheel(-1);
    expect(box().style.transform).toMatch(/scale\(5\)$/);
    rerender({ ...pages[1]!, drawingNumber: null });
    expect(box().style.transform).toBe("translate(0px, 0px) scale(1)");
  });

  it("a backdrop click closes, a click on the page does not", () => {
    const { onClose } = renderPreview(0);
    fireEvent.click(screen.getByRole("img"));
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.click(screen.getByTestId("quick-look"));
    expect(onClose).toHaveBeenCalledOnce();
  });

  it.each([
    ["Enter commits the trimmed text", "  A-12  ", "Enter", [["/d/set.pdf-0", "A-12"]]],
    ["an unchanged text records nothing", " X-1 ", "Enter", []],
    ["Escape cancels", "B-7", "Escape", []],
  ])("drawing number: %s", (_what, typed, key, calls) => {
    const { onUpdateDrawingNumber, onClose } = renderPreview(0, { drawingNumber: "X-1" });
    fireEvent.click(screen.getByRole("button", { name: "📌 X-1" }));
    const field = screen.getByRole("textbox", { name: "図番" }) as HTMLInputElement;
    act(() => vi.advanceTimersByTime(50));
    expect(document.activeElement).toBe(field);
    fireEvent.change(field, { target: { value: typed } });
    fireEvent.keyDown(field, { key });
    expect(onUpdateDrawingNumber.mock.calls).toEqual(calls);
    // The key ended the edit; it neither closed the preview nor left the field open.
    expect(onClose).not.toHaveBeenCalled();
    expect(screen.queryByRole("textbox")).toBeNull();
  });

  it("leaving the field commits", () => {
    const { onUpdateDrawingNumber } = renderPreview(0);
    fireEvent.click(screen.getByRole("button", { name: "📌 未設定" }));
    const field = screen.getByRole("textbox", { name: "図番" });
    fireEvent.change(field, { target: { value: "C-3" } });
    fireEvent.blur(field);
    expect(onUpdateDrawingNumber).toHaveBeenCalledWith("/d/set.pdf-0", "C-3");
  });
});
