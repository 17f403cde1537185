import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { updateBannerVariant, type UpdateBannerFacts } from "../lib/updateBannerVariant";
import { UpdateBanner } from "./UpdateBanner";

const NONE: UpdateBannerFacts = {
  version: "0.5.0",
  downloading: false,
  downloaded: false,
  checkErrorCode: null,
  downloadErrorCode: null,
  fallbackOnly: false,
};

describe("updateBannerVariant", () => {
  it.each([
    ["a failed check without a version", { version: null, checkErrorCode: "ConnectionRefused" }, "check-failed"],
    [
      "a version from the file after a failed check",
      { checkErrorCode: "ConnectionRefused", fallbackOnly: true },
      "fallback",
    ],
    ["a version from the file", { fallbackOnly: true }, "fallback"],
    ["a download under way", { downloading: true, downloadErrorCode: "NetworkError" }, "downloading"],
    ["an installed update", { downloaded: true, downloadErrorCode: "NetworkError" }, "downloaded"],
    ["a failed download", { downloadErrorCode: "NetworkError" }, "download-failed"],
    ["a found update", {}, "available"],
  ])("%s", (_name, facts, variant) => {
    expect(updateBannerVariant({ ...NONE, ...facts })).toBe(variant);
  });
});

describe("UpdateBanner", () => {
  const handlers = () => ({
    onDownload: vi.fn(),
    onRelaunch: vi.fn(),
    onDismiss: vi.fn(),
    onOpenReleasePage: vi.fn(),
    onOpenChangelogPage: vi.fn(),
  });
  const show = (facts: Partial<UpdateBannerFacts>, progress = 0) => {
    const on = handlers();
    render(<UpdateBanner {...NONE} {...facts} progress={progress} {...on} />);
    return on;
  };
  const buttons = () => screen.queryAllByRole("button").map((b) => b.textContent || b.getAttribute("aria-label"));

  it("a failed check explains the cause and opens the change history", () => {
    const on = show({ version: null, checkErrorCode: "DnsResolutionFailed" });
    expect(screen.getByText("サーバーが見つかりません。ネットワーク接続を確認してください。")).toBeTruthy();
    expect(buttons()).toEqual(["手動で確認", "通知を閉じる"]);
    fireEvent.click(screen.getByText("手動で確認"));
    expect(on.onOpenChangelogPage).toHaveBeenCalled();
  });

  it("a version known only from the web site offers the download page", () => {
    const on = show({ fallbackOnly: true, checkErrorCode: "HttpError" });
    expect(
      screen.getByText("v0.5.0 が利用可能です（自動更新が利用できないため、手動でダウンロードしてください）"),
    ).toBeTruthy();
    expect(buttons()).toEqual(["ダウンロードページ", "通知を閉じる"]);
    fireEvent.click(screen.getByText("ダウンロードページ"));
    expect(on.onOpenReleasePage).toHaveBeenCalled();
  });

  it("a found update offers the update and can be closed", () => {
    const on = show({});
    expect(screen.getByText("v0.5.0 が利用可能です")).toBeTruthy();
    expect(buttons()).toEqual(["更新する", "通知を閉じる"]);
    fireEvent.click(screen.getByText("更新する"));
    expect(on.onDownload).toHaveBeenCalled();
    fireEvent.click(screen.getByLabelText("通知を閉じる"));
    expect(on.onDismiss).toHaveBeenCalled();
  });

  it("shows the progress while downloading, without buttons", () => {
    show({ downloading: true }, 42);
    expect(screen.getByRole("progressbar").getAttribute("aria-valuenow")).toBe("42");
    expect(screen.getByText("42%")).toBeTruthy();
    expect(buttons()).toEqual([]);
  });

  it("an installed update offers only the restart", () => {
    const on = show({ downloaded: true });
    expect(buttons()).toEqual(["再起動"]);
    fireEvent.click(screen.getByText("再起動"));
    expect(on.onRelaunch).toHaveBeenCalled();
  });

  it("a failed download explains the cause and offers the manual download", () => {
    show({ downloadErrorCode: "ConnectionTimeout" });
    expect(screen.getByText("接続がタイムアウトしました。ネットワーク接続を確認してください。")).toBeTruthy();
    expect(buttons()).toEqual(["手動ダウンロード", "通知を閉じる"]);
  });

  it("leaves out the page buttons when there is no page to open", () => {
    render(
      <UpdateBanner
        {...NONE}
        version={null}
        checkErrorCode="NetworkError"
        progress={0}
        {...handlers()}
        onOpenChangelogPage={undefined}
      />,
    );
    expect(buttons()).toEqual(["通知を閉じる"]);
  });
});
