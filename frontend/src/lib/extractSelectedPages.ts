// Writes the selected pages to a new file of the user's choice. The page itself is left as it was:
// no password, no cache refresh, no change of the list, its history or the open file.
import { toast } from "sonner";
import type { PageEntry } from "../types/page";
import { exportPdf, saveFileDialog } from "./commands";
import { toErrorMessage } from "./errorMessage";
import { stripPdfExtension } from "./exportTemplate";
import { pageSourceOf } from "./pageEntry";

export async function extractSelectedPages(
  pages: PageEntry[],
  selectedPageIds: ReadonlySet<string>,
  mainFileName: string | null,
  mainFilePath: string | null,
): Promise<void> {
  const selected = pages.filter((page) => selectedPageIds.has(page.id));
  if (selected.length === 0) return;
  const base = mainFileName === null ? "extract" : stripPdfExtension(mainFileName);
  try {
    const path = await saveFileDialog(`${base}_${selected.length}pages.pdf`, mainFilePath);
    if (path === null) return;
    await exportPdf(selected.map(pageSourceOf), path);
    toast.success(`${selected.length}ページを書き出しました`);
  } catch (error) {
    toast.error(toErrorMessage(error, "ページの書き出しに失敗"));
  }
}
