import { afterEach, describe, expect, it, vi } from "vitest";
import { toErrorMessage } from "./errorMessage";

describe("toErrorMessage", () => {
  afterEach(() => vi.restoreAllMocks());

  it.each([
    ["native Japanese text", "ページソースが空です", "ページソースが空です"],
    ["Japanese punctuation only", "failed、", "failed、"],
    [
      "argument error of the command layer",
      "invalid args `path` for command `load_pdf`: command load_pdf missing required key path",
      "PDFの読み込みに失敗しました",
    ],
    ["platform error", "No such file or directory (os error 2)", "PDFの読み込みに失敗しました"],
    ["Error object with English message", new Error("boom"), "PDFの読み込みに失敗しました"],
    ["Error object with Japanese message", new Error("ファイルの書き込みに失敗: x"), "ファイルの書き込みに失敗: x"],
    ["non-text value", 42, "PDFの読み込みに失敗しました"],
    ["text just above the range", "\uA000", "PDFの読み込みに失敗しました"],
  ])("%s", (_case, error, expected) => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    expect(toErrorMessage(error, "PDFの読み込みに失敗")).toBe(expected);
  });

  it("keeps the error's own text in the console warning", () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    toErrorMessage(new Error("disk full"), "保存に失敗");
    expect(warn).toHaveBeenCalledWith("[Mervane] 保存に失敗:", "disk full");
  });
});
