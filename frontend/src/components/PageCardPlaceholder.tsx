// A grid card's place while the card itself is not mounted yet: the card's frame at the card's size
// (image box at the page's proportions, caption at its height), without its contents.
import { pageAspectRatio } from "../lib/pageEntry";
import type { PageEntry } from "../types/page";
import { CAPTION_HEIGHT } from "./PdfThumbnail";

export function PageCardPlaceholder({ page }: { page: PageEntry }) {
  return (
    <div aria-hidden className="flex flex-col overflow-hidden rounded-lg border border-border bg-card shadow-sm">
      <div className="w-full bg-white" style={{ aspectRatio: pageAspectRatio(page) }} />
      <div className="border-t border-border" style={{ height: CAPTION_HEIGHT }} />
    </div>
  );
}
