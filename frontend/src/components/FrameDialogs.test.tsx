import { fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FEEDBACK_DISMISSED_KEY, isFeedbackDismissed } from "../lib/feedback";
import { DisclaimerDialog } from "./DisclaimerDialog";
import { ErrorBoundary } from "./ErrorBoundary";
import { FeedbackDialog } from "./FeedbackDialog";

beforeEach(() => localStorage.clear());
afterEach(() => vi.restoreAllMocks());

describe("DisclaimerDialog", () => {
  it("cannot be dismissed and accepts only with the first box ticked, passing the consent", () => {
    const onAccept = vi.fn();
    render(<DisclaimerDialog open onAccept={onAccept} />);
    const accept = screen.getByRole("button", { name: "同意する" }) as HTMLButtonElement;
    expect(accept.disabled).toBe(true);
    fireEvent.keyDown(document.activeElement ?? document.body, { key: "Escape" });
    expect(screen.getByRole("dialog")).toBeTruthy();
    expect(screen.queryByRole("button", { name: "閉じる" })).toBeNull();

    fireEvent.click(screen.getByRole("checkbox", { name: /上記の免責事項を確認し/ }));
    fireEvent.click(screen.getByRole("checkbox", { name: /OCR精度・利用状況データの送信に同意します/ }));
    expect(accept.disabled).toBe(false);
    fireEvent.click(accept);
    expect(onAccept).toHaveBeenCalledWith(false);
    expect(screen.getAllByRole("heading", { level: 3 })).toHaveLength(12);
  });
});

describe("FeedbackDialog", () => {
  it("closing it with Escape dismisses it for good", () => {
    const onClose = vi.fn();
    render(<FeedbackDialog open onClose={onClose} />);
    fireEvent.keyDown(screen.getByRole("dialog"), { key: "Escape" });
    expect(onClose).toHaveBeenCalled();
    expect(localStorage.getItem(FEEDBACK_DISMISSED_KEY)).toBe("true");
    expect(isFeedbackDismissed()).toBe(true);
  });

  it("an unreadable storage counts as not dismissed", () => {
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new DOMException("denied", "SecurityError");
    });
    expect(isFeedbackDismissed()).toBe(false);
  });
});

describe("ErrorBoundary", () => {
  it("replaces the page with the restart message and logs the error", () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const Broken = () => {
      throw new Error("render failed");
    };
    render(
      <ErrorBoundary>
        <Broken />
      </ErrorBoundary>,
    );
    expect(screen.getByText("予期しないエラーが発生しました")).toBeTruthy();
    expect(screen.getByText("アプリを再起動してください。")).toBeTruthy();
    expect(error).toHaveBeenCalledWith("[ErrorBoundary]", expect.any(Error), expect.anything());
  });
});
