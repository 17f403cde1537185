// The items of the page's context menu, in their groups.
import {
  ArrowDownToLine,
  ArrowUpToLine,
  Copy,
  Eye,
  FileOutput,
  ListChecks,
  Pencil,
  RotateCw,
  Trash2,
} from "lucide-react";
import type { ContextMenuItem } from "../components/ContextMenu";

export interface PageMenuActions {
  openQuickLook: () => void;
  editDrawingNumber: () => void;
  rotateSelected: () => void;
  duplicate: () => void;
  deleteSelected: () => void;
  extractSelected: () => void;
  moveFirst: () => void;
  moveLast: () => void;
  selectAll: () => void;
}

export function pageMenuGroups(actions: PageMenuActions, hasSelection: boolean): ContextMenuItem[][] {
  const disabled = !hasSelection;
  return [
    [
      { label: "QuickLookで表示", icon: Eye, shortcut: "Space", onClick: actions.openQuickLook, disabled },
      { label: "図番を編集", icon: Pencil, onClick: actions.editDrawingNumber, disabled },
      { label: "90°回転", icon: RotateCw, onClick: actions.rotateSelected, disabled },
    ],
    [
      { label: "ページを複製", icon: Copy, shortcut: "Ctrl+D", onClick: actions.duplicate, disabled },
      {
        label: "ページを削除",
        icon: Trash2,
        shortcut: "Delete",
        onClick: actions.deleteSelected,
        disabled,
        destructive: true,
      },
    ],
    [{ label: "選択ページを書き出し", icon: FileOutput, onClick: actions.extractSelected, disabled }],
    [
      { label: "先頭に移動", icon: ArrowUpToLine, shortcut: "Home", onClick: actions.moveFirst, disabled },
      { label: "末尾に移動", icon: ArrowDownToLine, shortcut: "End", onClick: actions.moveLast, disabled },
    ],
    [{ label: "すべて選択", icon: ListChecks, shortcut: "Ctrl+A", onClick: actions.selectAll }],
  ];
}
