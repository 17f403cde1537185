import { toast } from "sonner";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { makePages } from "../test/pages";
import * as commands from "./commands";
import { extractSelectedPages } from "./extractSelectedPages";

vi.mock("sonner", () => ({ toast: { success: vi.fn(), error: vi.fn() } }));
vi.mock("./commands", () => ({ saveFileDialog: vi.fn(), exportPdf: vi.fn() }));
const mocked = vi.mocked(commands);

const pages = makePages(5).map((page, i) => (i === 3 ? { ...page, rotation: 270 } : page));
const ids = (...positions: number[]) => new Set(positions.map((i) => pages[i]!.id));

describe("extractSelectedPages", () => {
  beforeEach(() => {
    vi.clearAllMocks();
    mocked.saveFileDialog.mockResolvedValue("/out/part.pdf");
    mocked.exportPdf.mockResolvedValue(null);
  });

  it("writes the selected pages in list order with their rotation", async () => {
    await extractSelectedPages(pages, ids(3, 0, 4), "plan.PDF", "/d/plan.PDF");
    expect(mocked.saveFileDialog).toHaveBeenCalledWith("plan_3pages.pdf", "/d/plan.PDF");
    expect(mocked.exportPdf).toHaveBeenCalledWith(
      [
        { file_path: "/d/set.pdf", page_index: 0, rotation: 0 },
        { file_path: "/d/set.pdf", page_index: 3, rotation: 270 },
        { file_path: "/d/set.pdf", page_index: 4, rotation: 0 },
      ],
      "/out/part.pdf",
    );
    expect(toast.success).toHaveBeenCalledWith("3ページを書き出しました");
  });

  it("proposes extract_ without an open file", async () => {
    await extractSelectedPages(pages, ids(1), null, null);
    expect(mocked.saveFileDialog).toHaveBeenCalledWith("extract_1pages.pdf", null);
  });

  it("does nothing without a selection or after a cancelled dialog", async () => {
    await extractSelectedPages(pages, new Set(), "plan.pdf", "/d/plan.pdf");
    expect(mocked.saveFileDialog).not.toHaveBeenCalled();
    mocked.saveFileDialog.mockResolvedValue(null);
    await extractSelectedPages(pages, ids(1), "plan.pdf", "/d/plan.pdf");
    expect(mocked.exportPdf).not.toHaveBeenCalled();
  });

  it("reports a failed write with its own sentence", async () => {
    mocked.exportPdf.mockRejectedValue("invalid args `pageSources` for command `export_pdf`: empty");
    await extractSelectedPages(pages, ids(1), "plan.pdf", "/d/plan.pdf");
    expect(toast.error).toHaveBeenCalledWith("ページの書き出しに失敗しました");
  });
});
