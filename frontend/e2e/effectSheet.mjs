// A sheet of the drawing features that a renderer can lose on the way to the screen, made at run
// time: images with soft masks (Flate, JPEG and JPEG 2000 images; 8-bit and 1-bit masks), a
// luminosity soft mask, blend modes and patterns. Six tiles of 200 x 200 points in three columns
// and two rows, each on its own, so that a render can be compared with a reference tile by tile.
import { execFileSync } from "node:child_process";
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { deflateSync } from "node:zlib";
import { writePdf } from "./drawingSet.mjs";

export const SHEET_SIZE = [600, 400];
export const TILES = [
  "soft-masked image over content",
  "JPEG image with a 1-bit mask",
  "luminosity soft mask",
  "blend modes",
  "patterns",
  "JPEG 2000 image with a soft mask",
];

const SIDE = 64;

/** Pixels of a SIDE x SIDE image, `channels` bytes each, from `pixel(x, y)`. */
function pixels(channels, pixel) {
  const out = Buffer.alloc(SIDE * SIDE * channels);
  for (let y = 0; y < SIDE; y++) for (let x = 0; x < SIDE; x++) out.set(pixel(x, y), (y * SIDE + x) * channels);
  return out;
}

/** A 1-bit image, rows padded to whole bytes. */
function bits(on) {
  const row = Math.ceil(SIDE / 8);
  const out = Buffer.alloc(row * SIDE);
  for (let y = 0; y < SIDE; y++)
    for (let x = 0; x < SIDE; x++) if (on(x, y)) out[y * row + (x >> 3)] |= 0x80 >> (x & 7);
  return out;
}

const distance = (x, y) => Math.hypot(x + 0.5 - SIDE / 2, y + 0.5 - SIDE / 2) / (SIDE / 2);
/** Opaque in the middle, fading out towards the edge of a disc. */
const softDisc = (x, y) => [Math.round(255 * Math.min(1, Math.max(0, (1 - distance(x, y)) * 3)))];
const gradient = (x, y) => [Math.round((255 * x) / (SIDE - 1)), 40, Math.round((255 * y) / (SIDE - 1))];

/** A JPEG of a small picture, made by Ghostscript from a page drawn for it. */
function jpeg(dir) {
  const source = join(dir, "picture.pdf");
  const content = "0.9 0.5 0.1 rg 0 0 64 64 re f 0.1 0.3 0.8 rg 0 32 64 32 re f 1 1 1 rg 16 16 32 32 re f";
  writePdf(
    source,
    [
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 64 64] /Contents 4 0 R >>",
      `<< /Length ${content.length} >>\nstream\n${content}\nendstream`,
    ],
    1,
  );
  const target = join(dir, "picture.jpg");
  execFileSync("gs", [
    "-q",
    "-dNOPAUSE",
    "-dBATCH",
    "-dSAFER",
    "-sDEVICE=jpeg",
    "-r72",
    "-dJPEGQ=95",
    `-sOutputFile=${target}`,
    source,
  ]);
  return readFileSync(target);
}

/** A JPEG 2000 image of `rgb` (SIDE x SIDE), made by OpenJPEG's encoder. */
function jpeg2000(dir, rgb) {
  const source = join(dir, "picture.ppm");
  writeFileSync(source, Buffer.concat([Buffer.from(`P6\n${SIDE} ${SIDE}\n255\n`), rgb]));
  const target = join(dir, "picture.jp2");
  execFileSync("opj_compress", ["-i", source, "-o", target], { stdio: "ignore" });
  return readFileSync(target);
}

/** Writes the sheet to `dir`/`name` and answers its path. */
export function writeEffectSheet(dir, name = "effects.pdf") {
  const objects = [];
  const add = (body) => objects.push(body) && objects.length;
  const stream = (dict, data) =>
    add(`<< ${dict} /Length ${data.length} >>\nstream\n${Buffer.from(data).toString("latin1")}\nendstream`);
  const flate = (dict, data) => stream(`${dict} /Filter /FlateDecode`, deflateSync(data));
  const image = (colour, extra) =>
    `/Type /XObject /Subtype /Image /Width ${SIDE} /Height ${SIDE} /ColorSpace ${colour} /BitsPerComponent 8 ${extra}`;

  const catalog = add("<< /Type /Catalog /Pages 2 0 R >>");
  add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  const page = add(null);

  const softMask = flate(image("/DeviceGray", ""), pixels(1, softDisc));
  const softImage = flate(image("/DeviceRGB", `/SMask ${softMask} 0 R`), pixels(3, gradient));
  const bitMask = flate(
    `/Type /XObject /Subtype /Image /Width ${SIDE} /Height ${SIDE} /ColorSpace /DeviceGray /BitsPerComponent 1`,
    bits((x, y) => distance(x, y) < 0.9 && Math.abs(x - y) > 6),
  );
  const jpegImage = stream(image("/DeviceRGB", `/SMask ${bitMask} 0 R /Filter /DCTDecode`), jpeg(dir));
  const jpxImage = stream(
    image("/DeviceRGB", `/SMask ${softMask} 0 R /Filter /JPXDecode`),
    jpeg2000(dir, pixels(3, gradient)),
  );
  const ramp = flate(
    image("/DeviceGray", ""),
    pixels(1, (x) => [Math.round((255 * x) / (SIDE - 1))]),
  );
  const maskGroup = stream(
    `/Type /XObject /Subtype /Form /BBox [400 200 600 400] /Group << /S /Transparency /CS /DeviceGray >> /Resources << /XObject << /R ${ramp} 0 R >> >>`,
    "q 180 0 0 180 410 210 cm /R Do Q",
  );
  const luminosity = add(`<< /Type /ExtGState /SMask << /Type /Mask /S /Luminosity /G ${maskGroup} 0 R >> >>`);
  const blend = (mode) => add(`<< /Type /ExtGState /BM /${mode} >>`);
  const [multiply, screen, difference] = [blend("Multiply"), blend("Screen"), blend("Difference")];
  const cell = stream(
    "/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 60 60] /XStep 60 /YStep 60 /Resources << >>",
    "0.8 0.1 0.1 rg 0 0 30 30 re f 0.1 0.1 0.8 rg 30 30 30 30 re f",
  );
  const axial = add(
    "<< /Type /Pattern /PatternType 2 /Shading << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [210 0 390 0] /Function << /FunctionType 2 /Domain [0 1] /C0 [0 0.6 0] /C1 [1 0.8 0] /N 1 >> /Extend [true true] >> >>",
  );

  const content = [
    // Content under the first tile's image, which its soft mask lets through at the edges.
    "0 0.6 0.2 rg 0 280 200 40 re f",
    "q 180 0 0 180 10 210 cm /Soft Do Q",
    "q 180 0 0 180 210 210 cm /Jpeg Do Q",
    "q /Lum gs 0.1 0.2 0.9 rg 410 210 180 180 re f Q",
    "0.95 0.6 0.1 rg 20 20 160 160 re f",
    "q /Mul gs 0.2 0.6 0.9 rg 10 100 90 90 re f Q",
    "q /Scr gs 0.6 0.1 0.5 rg 100 100 90 90 re f Q",
    "q /Dif gs 0.3 0.9 0.3 rg 55 10 90 90 re f Q",
    "q /Pattern cs /Cell scn 210 100 180 90 re f Q",
    "q /Pattern cs /Axial scn 210 10 180 80 re f Q",
    "0.5 g 400 0 200 200 re f",
    "q 180 0 0 180 410 10 cm /Jpx Do Q",
  ].join("\n");
  const contents = stream("", content);
  objects[page - 1] =
    `<< /Type /Page /Parent 2 0 R /MediaBox [0 0 ${SHEET_SIZE.join(" ")}] /Contents ${contents} 0 R /Resources << ` +
    `/XObject << /Soft ${softImage} 0 R /Jpeg ${jpegImage} 0 R /Jpx ${jpxImage} 0 R >> ` +
    `/ExtGState << /Lum ${luminosity} 0 R /Mul ${multiply} 0 R /Scr ${screen} 0 R /Dif ${difference} 0 R >> ` +
    `/Pattern << /Cell ${cell} 0 R /Axial ${axial} 0 R >> >> >>`;
  return writePdf(join(dir, name), objects, catalog);
}
