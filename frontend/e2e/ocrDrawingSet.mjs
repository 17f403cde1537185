// Drawing sets for the OCR end-to-end tests, written by hand at run time: A1 sheets in landscape with a
// frame, a few lines of drawing and a title block whose number cell holds the drawing number in
// the technical font osifont (embedded, so every renderer draws the same glyphs). A sheet can be
// stored turned: a portrait page with /Rotate 90 whose content is laid down a quarter turn back, so
// it shows upright.
import { readFileSync, writeFileSync } from "node:fs";

export const FONT_FILE = "/usr/share/fonts/truetype/osifont/osifont.ttf";

/** A1 landscape in PDF points. */
export const SHEET = { width: 2384, height: 1684 };

/**
 * The number cell of the title block, in PDF points from the bottom left of the upright sheet. It
 * hugs the number as a user draws the OCR rectangle: with wide empty margins on both sides the
 * recogniser tends to read a stray character into the margin.
 */
const NUMBER_CELL = { x: 2040, y: 30, w: 300, h: 120 };
const NUMBER_SIZE = 80;

/** The number cell as an OCR rectangle: fractions of the upright sheet from its top left. */
export const NUMBER_REGION = {
  x: NUMBER_CELL.x / SHEET.width,
  y: (SHEET.height - NUMBER_CELL.y - NUMBER_CELL.h) / SHEET.height,
  w: NUMBER_CELL.w / SHEET.width,
  h: NUMBER_CELL.h / SHEET.height,
};

/** Advance widths (1/1000 em) of the characters 32..126, read from the font's cmap and hmtx. */
function fontMetrics(font) {
  const view = new DataView(font.buffer, font.byteOffset, font.byteLength);
  const tables = {};
  for (let i = 0, count = view.getUint16(4); i < count; i++) {
    const entry = 12 + 16 * i;
    const tag = String.fromCharCode(...font.subarray(entry, entry + 4));
    tables[tag] = view.getUint32(entry + 8);
  }
  const unitsPerEm = view.getUint16(tables.head + 18);
  const metricCount = view.getUint16(tables.hhea + 34);
  const ascent = view.getInt16(tables.hhea + 4);
  const descent = view.getInt16(tables.hhea + 6);

  // The Windows Unicode subtable (3, 1), format 4.
  const cmap = tables.cmap;
  let subtable = null;
  for (let i = 0, count = view.getUint16(cmap + 2); i < count; i++) {
    const record = cmap + 4 + 8 * i;
    if (view.getUint16(record) === 3 && view.getUint16(record + 2) === 1) subtable = cmap + view.getUint32(record + 4);
  }
  if (subtable === null || view.getUint16(subtable) !== 4) throw new Error("osifont: no format-4 Unicode cmap");
  const segments = view.getUint16(subtable + 6) / 2;
  const ends = subtable + 14;
  const starts = ends + 2 * segments + 2;
  const deltas = starts + 2 * segments;
  const rangeOffsets = deltas + 2 * segments;
  const glyphOf = (code) => {
    for (let s = 0; s < segments; s++) {
      if (code > view.getUint16(ends + 2 * s)) continue;
      const start = view.getUint16(starts + 2 * s);
      if (code < start) return 0;
      const rangeOffset = view.getUint16(rangeOffsets + 2 * s);
      if (rangeOffset === 0) return (code + view.getInt16(deltas + 2 * s)) & 0xffff;
      const glyph = view.getUint16(rangeOffsets + 2 * s + rangeOffset + 2 * (code - start));
      return glyph === 0 ? 0 : (glyph + view.getInt16(deltas + 2 * s)) & 0xffff;
    }
    return 0;
  };
  const advance = (glyph) => view.getUint16(tables.hmtx + 4 * Math.min(glyph, metricCount - 1));
  const widths = [];
  for (let code = 32; code <= 126; code++) widths.push(Math.round((advance(glyphOf(code)) * 1000) / unitsPerEm));
  const scale = (value) => Math.round((value * 1000) / unitsPerEm);
  return { widths, ascent: scale(ascent), descent: scale(descent) };
}

const escapeText = (text) => text.replace(/[\\()]/g, (c) => `\\${c}`);

/** The drawing's area of an upright sheet: left of the title block, inside the frame. */
const DRAWING_AREA = { x: 60, y: 60, w: 1900, h: 1560 };

/**
 * `count` short strokes spread over the drawing area like the walls and hatching of a plan; they
 * stay clear of the title block, so the number cell reads the same with or without them.
 */
function detailStrokes(count) {
  if (count === 0) return [];
  const out = ["q 0 0 0 RG 0.6 w"];
  const columns = Math.ceil(Math.sqrt(count * (DRAWING_AREA.w / DRAWING_AREA.h)));
  const rows = Math.ceil(count / columns);
  for (let i = 0; i < count; i++) {
    const x = DRAWING_AREA.x + ((i % columns) / columns) * (DRAWING_AREA.w - 20);
    const y = DRAWING_AREA.y + (Math.floor(i / columns) / rows) * (DRAWING_AREA.h - 20);
    const [dx, dy] = i % 3 === 0 ? [16, 0] : i % 3 === 1 ? [0, 16] : [11, 11];
    out.push(`${x.toFixed(1)} ${y.toFixed(1)} m ${(x + dx).toFixed(1)} ${(y + dy).toFixed(1)} l`);
  }
  out.push("S Q");
  return out;
}

/** The upright sheet's drawing: frame, some linework, the title block and its texts. */
function sheetContent(number, textWidth, detail) {
  const { x, y, w, h } = NUMBER_CELL;
  const lines = [
    "q 0 0 0 RG 4 w 20 20 2344 1644 re S Q",
    "q 0.2 0.2 0.2 RG 2 w 200 300 m 1400 300 l 1400 1300 l 200 1300 l h S 200 300 m 1400 1300 l S 700 800 m 1000 800 l S Q",
    ...detailStrokes(detail),
    `q 0 0 0 RG 3 w ${x - 10} ${y - 10} ${w + 20} 360 re S ${x - 10} ${y + h + 10} m ${x + w + 10} ${y + h + 10} l S Q`,
    `BT /F1 36 Tf ${x + 10} ${y + h + 40} Td (DWG NO.) Tj ET`,
    `BT /F1 ${NUMBER_SIZE} Tf ${x + (w - textWidth) / 2} ${y + (h - NUMBER_SIZE * 0.7) / 2} Td (${escapeText(number)}) Tj ET`,
  ];
  return lines.join("\n");
}

/**
 * Writes a PDF of A1 sheets: `sheets` is a list of {number, turned}; a turned sheet is stored
 * portrait with /Rotate 90. `detail` short strokes of drawing are added to every sheet.
 */
export function writeDrawingSet(path, sheets, { detail = 0 } = {}) {
  const font = readFileSync(FONT_FILE);
  const metrics = fontMetrics(font);
  const widthOf = (text, size) =>
    [...text].reduce((sum, c) => sum + (metrics.widths[c.charCodeAt(0) - 32] ?? 500), 0) * (size / 1000);

  const objects = [];
  const add = (body) => {
    objects.push(body);
    return objects.length;
  };
  const catalog = add(null);
  const pagesId = add(null);
  const fontFile = add({ stream: font, dict: `/Length1 ${font.length}` });
  const descriptor = add(
    `<< /Type /FontDescriptor /FontName /Osifont /Flags 32 /FontBBox [-200 ${metrics.descent} 1200 ${metrics.ascent}] ` +
      `/ItalicAngle 0 /Ascent ${metrics.ascent} /Descent ${metrics.descent} /CapHeight 700 /StemV 80 /FontFile2 ${fontFile} 0 R >>`,
  );
  const fontId = add(
    `<< /Type /Font /Subtype /TrueType /BaseFont /Osifont /FirstChar 32 /LastChar 126 /Widths [${metrics.widths.join(" ")}] ` +
      `/FontDescriptor ${descriptor} 0 R /Encoding /WinAnsiEncoding >>`,
  );
  const kids = sheets.map(({ number, turned }) => {
    const drawing = sheetContent(number, widthOf(number, NUMBER_SIZE), detail);
    // Turned: the upright drawing laid a quarter turn counter-clockwise into the portrait box.
    const content = turned ? `q 0 1 -1 0 ${SHEET.height} 0 cm\n${drawing}\nQ` : drawing;
    const contents = add({ stream: Buffer.from(content, "latin1"), dict: "" });
    const box = turned ? `[0 0 ${SHEET.height} ${SHEET.width}]` : `[0 0 ${SHEET.width} ${SHEET.height}]`;
    return add(
      `<< /Type /Page /Parent ${pagesId} 0 R /MediaBox ${box}${turned ? " /Rotate 90" : ""} ` +
        `/Resources << /Font << /F1 ${fontId} 0 R >> >> /Contents ${contents} 0 R >>`,
    );
  });
  objects[catalog - 1] = `<< /Type /Catalog /Pages ${pagesId} 0 R >>`;
  objects[pagesId - 1] = `<< /Type /Pages /Kids [${kids.map((id) => `${id} 0 R`).join(" ")}] /Count ${kids.length} >>`;

  const parts = [Buffer.from("%PDF-1.7\n%\xe2\xe3\xcf\xd3\n", "latin1")];
  let length = parts[0].length;
  const offsets = [];
  const push = (buffer) => {
    parts.push(buffer);
    length += buffer.length;
  };
  objects.forEach((body, i) => {
    offsets.push(length);
    if (typeof body === "string") {
      push(Buffer.from(`${i + 1} 0 obj\n${body}\nendobj\n`, "latin1"));
    } else {
      push(Buffer.from(`${i + 1} 0 obj\n<< /Length ${body.stream.length} ${body.dict} >>\nstream\n`, "latin1"));
      push(body.stream);
      push(Buffer.from("\nendstream\nendobj\n", "latin1"));
    }
  });
  const xref = length;
  const entries = offsets.map((offset) => `${String(offset).padStart(10, "0")} 00000 n \n`).join("");
  push(
    Buffer.from(
      `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n${entries}` +
        `trailer\n<< /Size ${objects.length + 1} /Root ${catalog} 0 R >>\nstartxref\n${xref}\n%%EOF\n`,
      "latin1",
    ),
  );
  writeFileSync(path, Buffer.concat(parts));
}

/** A sort rule of the settings: drawing numbers "<prefix>-###" under `label`. */
export const sortRule = (prefix, label) => ({ prefix, sub: null, suffix_filter: null, label, pattern: "@-###" });

/** The disciplines of the generated sets, in the order of their rules. */
export const DISCIPLINE_RULES = [
  sortRule("A", "意匠"),
  sortRule("S", "構造"),
  sortRule("M", "機械"),
  sortRule("E", "電気"),
];

/**
 * A drawing set of `count` sheets over the four disciplines (A-101, S-201, M-301, E-401, A-102, ...)
 * stored in a shuffled order that depends only on `count`; every `turnedEvery`-th stored sheet is
 * turned. Answers the sheets as stored and the drawing numbers in the rules' order.
 */
export function shuffledSheets(count, { turnedEvery = 4 } = {}) {
  const numbers = Array.from(
    { length: count },
    (_, i) => `${DISCIPLINE_RULES[i % 4].prefix}-${(i % 4) + 1}${String(Math.floor(i / 4) + 1).padStart(2, "0")}`,
  );
  const ruleOrder = DISCIPLINE_RULES.flatMap((rule) => numbers.filter((n) => n.startsWith(`${rule.prefix}-`)));
  // Fisher-Yates with a small linear congruential generator: the same set for the same count.
  const stored = [...numbers];
  let seed = count * 7919 + 17;
  for (let i = stored.length - 1; i > 0; i--) {
    seed = (Math.imul(seed, 1103515245) + 12345) >>> 0;
    const j = (seed >>> 8) % (i + 1);
    [stored[i], stored[j]] = [stored[j], stored[i]];
  }
  return { sheets: stored.map((number, i) => ({ number, turned: i % turnedEvery === 1 })), ruleOrder };
}
