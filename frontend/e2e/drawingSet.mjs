// Drawing sets made at run time for the end-to-end tests and the benchmark: large sheets with vector
// content, a title block whose text uses fonts that are not embedded (Helvetica, and a Japanese
// CID font that only the renderer's character maps can decode), some pages stored turned by 90
// degrees, and encrypted copies made with qpdf.
import { execFileSync } from "node:child_process";
import { writeFileSync } from "node:fs";

/** Sheet sizes in PDF points (portrait). */
export const SHEETS = { A4: [595, 842], A3: [842, 1191], A1: [1684, 2384], A0: [2384, 3370] };

/** UTF-16BE hex of a text, as a Type0 font with the UniJIS-UCS2-H encoding reads it. */
function ucs2Hex(text) {
  return [...text].map((c) => c.charCodeAt(0).toString(16).padStart(4, "0")).join("");
}

/**
 * The content stream of one sheet: border, `lines` long strokes across the sheet, `segments` short
 * ones spread over it, the title block and its texts.
 */
function sheetContent(width, height, number, { lines, segments, japanese, band }) {
  const out = [];
  const m = 20;
  out.push("0.5 w 0 0 0 RG", `${m} ${m} ${width - 2 * m} ${height - 2 * m} re S`);
  // A black block over one of three bands from the top, so sheets tell apart at any scale.
  if (band !== undefined)
    out.push(`0 0 0 rg ${m} ${height - ((band + 1) * height) / 3} ${width / 2} ${height / 3} re f`);
  // Vector drawing: a lattice of thin strokes over the sheet.
  out.push("0.2 w 0.2 0.2 0.6 RG");
  for (let i = 0; i < lines; i++) {
    const t = (i + 1) / (lines + 1);
    if (i % 2 === 0)
      out.push(
        `${m} ${(m + t * (height - 2 * m)).toFixed(1)} m ${width - m} ${(height - m - t * (height - 2 * m)).toFixed(1)} l S`,
      );
    else
      out.push(
        `${(m + t * (width - 2 * m)).toFixed(1)} ${m} m ${(width - m - t * (width - 2 * m)).toFixed(1)} ${height - m} l S`,
      );
  }
  // Detail: short strokes laid out like the walls and hatching of a plan.
  out.push("0.4 w 0 0 0 RG");
  const columns = Math.ceil(Math.sqrt(segments));
  for (let i = 0; i < segments; i++) {
    const x = m + 40 + ((i % columns) / columns) * (width - 2 * m - 80);
    const y = m + 160 + (Math.floor(i / columns) / columns) * (height - 2 * m - 200);
    const [dx, dy] = i % 3 === 0 ? [18, 0] : i % 3 === 1 ? [0, 18] : [12, 12];
    out.push(`${x.toFixed(1)} ${y.toFixed(1)} m ${(x + dx).toFixed(1)} ${(y + dy).toFixed(1)} l S`);
  }
  // Title block in the lower right corner.
  const bw = Math.min(420, width / 2);
  const bh = 120;
  const bx = width - m - bw;
  out.push("1 w 0 0 0 RG 1 1 1 rg", `${bx} ${m} ${bw} ${bh} re B`);
  out.push("0 0 0 rg", "BT /F1 28 Tf", `${bx + 16} ${m + 70} Td (DWG ${number}) Tj ET`);
  if (japanese) out.push("BT /F2 28 Tf", `${bx + 16} ${m + 22} Td <${ucs2Hex(japanese)}> Tj ET`);
  return out.join("\n");
}

/**
 * Writes a drawing set of `pages` sheets of `size` (points, portrait) to `path`. Every page whose
 * (1-based) number is in `rotated` is stored landscape with /Rotate 90, so it shows portrait.
 * Drawing numbers run "A-101", "A-102", ...; the Japanese line is in a font the file does not embed.
 * With `bands`, sheet n carries a black block over band (n - 1) mod 3 of its height (`bandOf` reads it back).
 */
export function writeDrawingSet(
  path,
  {
    pages = 3,
    size = SHEETS.A1,
    rotated = [],
    lines = 40,
    segments = 0,
    japanese = "図面番号 平面図",
    bands = false,
  } = {},
) {
  const objects = [];
  const add = (body) => objects.push(body) && objects.length;
  const catalog = add(null);
  const pagesId = add(null);
  const helvetica = add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  const descriptor = add(
    "<< /Type /FontDescriptor /FontName /HeiseiKakuGo-W5 /Flags 4 /FontBBox [-92 -250 1010 922] /ItalicAngle 0 /Ascent 880 /Descent -120 /CapHeight 700 /StemV 93 >>",
  );
  const cidFont = add(
    `<< /Type /Font /Subtype /CIDFontType0 /BaseFont /HeiseiKakuGo-W5 /CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) /Supplement 2 >> /FontDescriptor ${descriptor} 0 R /DW 1000 >>`,
  );
  const gothic = add(
    `<< /Type /Font /Subtype /Type0 /BaseFont /HeiseiKakuGo-W5-UniJIS-UCS2-H /Encoding /UniJIS-UCS2-H /DescendantFonts [${cidFont} 0 R] >>`,
  );
  const kids = [];
  for (let n = 1; n <= pages; n++) {
    const turned = rotated.includes(n);
    const [w, h] = turned ? [size[1], size[0]] : size;
    const band = bands ? (n - 1) % 3 : undefined;
    const content = sheetContent(w, h, `A-${100 + n}`, { lines, segments, japanese, band });
    const stream = add(`<< /Length ${Buffer.byteLength(content, "latin1")} >>\nstream\n${content}\nendstream`);
    kids.push(
      add(
        `<< /Type /Page /Parent ${pagesId} 0 R /MediaBox [0 0 ${w} ${h}]${turned ? " /Rotate 90" : ""} /Resources << /Font << /F1 ${helvetica} 0 R /F2 ${gothic} 0 R >> >> /Contents ${stream} 0 R >>`,
      ),
    );
  }
  objects[catalog - 1] = `<< /Type /Catalog /Pages ${pagesId} 0 R >>`;
  objects[pagesId - 1] = `<< /Type /Pages /Kids [${kids.map((id) => `${id} 0 R`).join(" ")}] /Count ${kids.length} >>`;

  return writePdf(path, objects, catalog);
}

/**
 * Writes a PDF of `objects` (object i + 1 is `objects[i]`; latin1 text, so a stream may carry any
 * bytes as `buffer.toString("latin1")`) whose catalog is object `catalog`, with its cross-reference
 * table.
 */
export function writePdf(path, objects, catalog) {
  const parts = ["%PDF-1.7\n%\xe2\xe3\xcf\xd3\n"];
  let offset = Buffer.byteLength(parts[0], "latin1");
  const offsets = [];
  objects.forEach((body, i) => {
    const text = `${i + 1} 0 obj\n${body}\nendobj\n`;
    offsets.push(offset);
    parts.push(text);
    offset += Buffer.byteLength(text, "latin1");
  });
  const xref = [
    `xref\n0 ${objects.length + 1}\n`,
    "0000000000 65535 f \n",
    ...offsets.map((o) => `${String(o).padStart(10, "0")} 00000 n \n`),
  ];
  parts.push(...xref, `trailer\n<< /Size ${objects.length + 1} /Root ${catalog} 0 R >>\nstartxref\n${offset}\n%%EOF\n`);
  writeFileSync(path, Buffer.from(parts.join(""), "latin1"));
  return path;
}

/**
 * Writes a one-page PDF whose page sits `depth` page-tree nodes below the catalog, each node the
 * only kid of the one above: a browser's renderer shows it, while a tree this deep is refused by
 * readers that guard their stack.
 */
export function writeNestedPageTree(path, depth) {
  const objects = ["<< /Type /Catalog /Pages 2 0 R >>"];
  for (let level = 1; level <= depth; level++) {
    const id = level + 1;
    const parent = level === 1 ? "" : ` /Parent ${id - 1} 0 R`;
    objects.push(`<< /Type /Pages /Kids [${id + 1} 0 R] /Count 1${parent} >>`);
  }
  objects.push(`<< /Type /Page /Parent ${depth + 1} 0 R /MediaBox [0 0 595 842] >>`);
  return writePdf(path, objects, 1);
}

/** An AES-256 protected copy of `source` that opens with `password`. */
export function encryptCopy(source, target, password) {
  execFileSync("qpdf", ["--encrypt", password, `${password}-owner`, "256", "--", source, target]);
  return target;
}

/**
 * Runs in the page: which band (0, 1, 2 from the top) of a sheet made with `bands` the image
 * shows blacked out, read from the left half of the image as drawn.
 */
export async function bandOf(image) {
  await image.decode();
  const canvas = document.createElement("canvas");
  canvas.width = 30;
  canvas.height = 30;
  const context = canvas.getContext("2d");
  context.drawImage(image, 0, 0, 30, 30);
  const { data } = context.getImageData(0, 0, 15, 30);
  const darkness = [0, 0, 0];
  for (let i = 0; i < data.length; i += 4) {
    const row = Math.floor(i / 4 / 15);
    darkness[Math.min(2, Math.floor(row / 10))] += 765 - data[i] - data[i + 1] - data[i + 2];
  }
  return darkness.indexOf(Math.max(...darkness));
}
