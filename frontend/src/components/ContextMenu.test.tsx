import { act, fireEvent, render, screen } from "@testing-library/react";
import { Copy, Trash2 } from "lucide-react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { pageMenuGroups, type PageMenuActions } from "../lib/pageMenu";
import { ContextMenu } from "./ContextMenu";

function renderMenu(x: number, y: number) {
  const onClose = vi.fn();
  const duplicate = vi.fn();
  const remove = vi.fn();
  const groups = [
    [{ label: "ページを複製", icon: Copy, shortcut: "Ctrl+D", onClick: duplicate }],
    [{ label: "ページを削除", icon: Trash2, onClick: remove, disabled: true, destructive: true }],
  ];
  render(<ContextMenu isOpen x={x} y={y} onClose={onClose} groups={groups} />);
  return { onClose, duplicate, remove, menu: screen.getByRole("menu") };
}

describe("ContextMenu", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    window.innerWidth = 1200;
    window.innerHeight = 800;
  });
  afterEach(() => vi.useRealTimers());

  it("opens at the pointer and moves inside the window near its bottom right corner", () => {
    const { menu } = renderMenu(1190, 790);
    expect(menu.style.left).toBe("960px");
    expect(menu.style.top).toBe("500px");
  });

  it("ignores the press that opened it, then closes on a press outside", () => {
    const { onClose } = renderMenu(10, 10);
    fireEvent.mouseDown(document.body);
    expect(onClose).not.toHaveBeenCalled();
    act(() => vi.runAllTimers());
    fireEvent.mouseDown(screen.getByText("ページを複製"));
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.mouseDown(document.body);
    expect(onClose).toHaveBeenCalledOnce();
  });

  it("closes on Escape", () => {
    const { onClose } = renderMenu(10, 10);
    fireEvent.keyDown(window, { key: "Escape" });
    expect(onClose).toHaveBeenCalledOnce();
  });

  it("runs the chosen item, then closes; a disabled item cannot be chosen", () => {
    const { onClose, duplicate, remove } = renderMenu(10, 10);
    fireEvent.click(screen.getByRole("menuitem", { name: /ページを削除/ }));
    expect(remove).not.toHaveBeenCalled();
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole("menuitem", { name: /ページを複製/ }));
    expect(duplicate).toHaveBeenCalledOnce();
    expect(onClose).toHaveBeenCalledOnce();
    expect(duplicate.mock.invocationCallOrder[0]).toBeLessThan(onClose.mock.invocationCallOrder[0]!);
  });
});

describe("pageMenuGroups", () => {
  const actions = Object.fromEntries(
    [
      "openQuickLook",
      "editDrawingNumber",
      "rotateSelected",
      "duplicate",
      "deleteSelected",
      "extractSelected",
      "moveFirst",
      "moveLast",
      "selectAll",
    ].map((name) => [name, vi.fn()]),
  ) as unknown as PageMenuActions;

  it("has five groups in order, with their shortcuts", () => {
    const groups = pageMenuGroups(actions, true);
    expect(groups.map((group) => group.map((item) => [item.label, item.shortcut ?? ""]))).toEqual([
      [
        ["QuickLookで表示", "Space"],
        ["図番を編集", ""],
        ["90°回転", ""],
      ],
      [
        ["ページを複製", "Ctrl+D"],
        ["ページを削除", "Delete"],
      ],
      [["選択ページを書き出し", ""]],
      [
        ["先頭に移動", "Home"],
        ["末尾に移動", "End"],
      ],
      [["すべて選択", "Ctrl+A"]],
    ]);
    expect(
      groups
        .flat()
        .filter((item) => item.destructive)
        .map((item) => item.label),
    ).toEqual(["ページを削除"]);
  });

  it("without a selection only select-all can be chosen", () => {
    const enabled = pageMenuGroups(actions, false)
      .flat()
      .filter((item) => !item.disabled)
      .map((item) => item.label);
    expect(enabled).toEqual(["すべて選択"]);
  });
});
