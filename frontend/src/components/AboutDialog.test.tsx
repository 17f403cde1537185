import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { AboutDialog } from "./AboutDialog";
import { LicenseCard } from "./LicenseCard";

const backend = [
  { name: "libfoo1@1.0-1", licenses: "MIT", repository: "https://foo.example", licenseText: "Copyright foo" },
  {
    name: "PaddleOCR",
    licenses: "Apache-2.0",
    repository: "https://github.com/PaddlePaddle/PaddleOCR",
    licenseText: "",
  },
];

function stubNative({ version = true, frontendStatus = 200 } = {}) {
  vi.stubGlobal(
    "fetch",
    vi.fn(async (url: string) => {
      if (decodeURIComponent(url) === "/ipc/plugin:app|version") {
        return version ? new Response('"0.4.0"') : new Response('"refused"', { status: 400 });
      }
      if (url === "/licenses-frontend-with-text.json") return new Response("[]", { status: frontendStatus });
      if (url === "/licenses-backend.json") return new Response(JSON.stringify(backend));
      throw new Error(`unexpected ${url}`);
    }),
  );
}

describe("AboutDialog", () => {
  beforeEach(() => stubNative());
  afterEach(() => {
    cleanup();
    vi.unstubAllGlobals();
    vi.useRealTimers();
  });

  it("shows the native version and the licence lists, one card per record", async () => {
    render(<AboutDialog isOpen onClose={() => {}} />);
    await screen.findByText(/バージョン: 0\.4\.0-beta/);
    fireEvent.click(screen.getByRole("button", { name: "ライセンス全文を表示" }));
    expect(screen.getByRole("heading", { name: "オープンソースライセンス詳細" })).toBeTruthy();
    expect(screen.getByText("読み込み中またはデータがありません。")).toBeTruthy();
    const cards = within(screen.getByTestId("backend-licenses")).getAllByTestId("license-card");
    expect(cards).toHaveLength(2);
    expect(screen.getByText("2 items")).toBeTruthy();
    expect(screen.getByText("0 packages")).toBeTruthy();
  });

  it("keeps the first version text when the version query fails", async () => {
    stubNative({ version: false });
    render(<AboutDialog isOpen onClose={() => {}} />);
    await act(async () => {});
    expect(screen.getByText(/バージョン: 0\.1\.0-beta/)).toBeTruthy();
  });

  it.each([
    ["プライバシーポリシー", true],
    ["利用規約", true],
    ["免責事項", false],
  ])("the %s view has a date line: %s", async (button, dated) => {
    render(<AboutDialog isOpen onClose={() => {}} />);
    fireEvent.click(screen.getByRole("button", { name: button }));
    expect(screen.queryByText("最終更新日: 2026年3月21日") !== null).toBe(dated);
    expect(screen.getByRole("heading", { name: button })).toBeTruthy();
  });

  it.each([
    ["利用規約", "after the reset", 300],
    ["ライセンス全文を表示", "before the reset was due", 100],
  ])("closed on the view of %s, it opens again on the main view %s", async (button, _when, closedFor) => {
    vi.useFakeTimers();
    const { rerender } = render(<AboutDialog isOpen onClose={() => {}} />);
    fireEvent.click(screen.getByRole("button", { name: button }));
    rerender(<AboutDialog isOpen={false} onClose={() => {}} />);
    await act(async () => {
      vi.advanceTimersByTime(closedFor);
    });
    rerender(<AboutDialog isOpen onClose={() => {}} />);
    expect(screen.getByRole("heading", { name: "Mervane Beta" })).toBeTruthy();
  });
});

describe("LicenseCard", () => {
  it("shows a link only with a repository and a text box only with a text", () => {
    const { container, rerender } = render(<LicenseCard record={backend[0]!} />);
    expect(container.querySelector("a")?.getAttribute("target")).toBe("_blank");
    expect(container.querySelector("pre")?.textContent).toBe("Copyright foo");
    rerender(<LicenseCard record={{ name: "bare@1.0.0", licenses: "ISC", licenseText: "" }} />);
    expect(container.querySelector("a")).toBeNull();
    expect(container.querySelector("pre")).toBeNull();
  });
});
