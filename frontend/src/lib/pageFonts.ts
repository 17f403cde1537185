// The page's fonts come in pieces (a Japanese font in a hundred subsets, the monospace font, the pin's
// glyph), each fetched the first time a text needs it. One arriving while a large set is shown lays
// the whole page out again, since any text may use it: the first preview (the pin, a drawing number)
// and the first question before closing took as long as a view switch. The pieces for the page's
// own texts load at start instead, while the page is still small.
const PIECES: [font: string, text: string][] = [
  ['1em "Noto Sans JP Variable"', __PAGE_GLYPHS__],
  ['1em "JetBrains Mono Variable"', "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-_."],
  ['1em "Mervane Pin"', "📌"],
];

/** Fetches the fonts for the page's own texts; never fails (a missing piece only loads later). */
export function loadPageFonts(): Promise<void> {
  if (typeof document === "undefined" || !("fonts" in document)) return Promise.resolve();
  return Promise.all(PIECES.map(([font, text]) => document.fonts.load(font, text))).then(
    () => {},
    () => {},
  );
}
