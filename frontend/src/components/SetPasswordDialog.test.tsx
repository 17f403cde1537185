import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { SetPasswordDialog } from "./SetPasswordDialog";

function renderDialog() {
  const onSubmit = vi.fn();
  const onSkip = vi.fn();
  const view = (open: boolean) => <SetPasswordDialog open={open} onSubmit={onSubmit} onSkip={onSkip} />;
  const result = render(view(true));
  const field = (id: string) => document.getElementById(id) as HTMLInputElement;
  const type = (first: string, second: string) => {
    fireEvent.change(field("set-password"), { target: { value: first } });
    fireEvent.change(field("confirm-password"), { target: { value: second } });
  };
  const submitButton = () => screen.getByRole("button", { name: "暗号化して保存" });
  return {
    onSubmit,
    onSkip,
    field,
    type,
    submitButton,
    reopen: () => (result.rerender(view(false)), result.rerender(view(true))),
  };
}

describe("SetPasswordDialog", () => {
  it("opens with the first field focused", () => {
    const { field } = renderDialog();
    expect(document.activeElement).toBe(field("set-password"));
  });

  it.each([
    ["both empty", "", "", false, false],
    ["only the first", "abc", "", false, false],
    ["different", "abc", "abd", false, true],
    ["differ in case", "Abc", "abc", false, true],
    ["differ by a space", "abc ", "abc", false, true],
    ["the same", "a b!", "a b!", true, false],
    ["one character", "x", "x", true, false],
  ])("%s", (_what, first, second, enabled, mismatch) => {
    const { type, submitButton } = renderDialog();
    type(first, second);
    expect(submitButton().hasAttribute("disabled")).toBe(!enabled);
    expect(screen.queryByText("パスワードが一致しません") !== null).toBe(mismatch);
  });

  it("Enter in either field submits only when both agree", () => {
    const { onSubmit, type, field } = renderDialog();
    type("abc", "abd");
    fireEvent.submit(field("confirm-password"));
    expect(onSubmit).not.toHaveBeenCalled();
    type("abc", "abc");
    fireEvent.submit(field("set-password"));
    expect(onSubmit).toHaveBeenCalledWith("abc");
  });

  it("the show button switches both fields and is not reached with Tab", () => {
    const { field } = renderDialog();
    const show = screen.getByRole("button", { name: "パスワードを表示" });
    expect(show.tabIndex).toBe(-1);
    fireEvent.click(show);
    expect(field("set-password").type).toBe("text");
    expect(field("confirm-password").type).toBe("text");
  });

  it("skips on its button and on Escape", () => {
    const { onSkip } = renderDialog();
    fireEvent.click(screen.getByRole("button", { name: "暗号化せずに保存" }));
    fireEvent.keyDown(document.activeElement as Element, { key: "Escape" });
    expect(onSkip).toHaveBeenCalledTimes(2);
  });

  it("opening again empties the fields and hides the text", () => {
    const { type, field, reopen } = renderDialog();
    type("abc", "abc");
    fireEvent.click(screen.getByRole("button", { name: "パスワードを表示" }));
    reopen();
    expect(field("set-password").value).toBe("");
    expect(field("confirm-password").value).toBe("");
    expect(field("set-password").type).toBe("password");
  });
});
