import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { defineConfig } from "vitest/config";
import tailwindcss from "@tailwindcss/vite";

const pdfjsRoot = join(import.meta.dirname, "node_modules/pdfjs-dist");

/**
 * The PDF renderer's workers (parsing, drawing) and the data it fetches at run time (character maps for fonts that are
 * not embedded, Japanese ones included; the standard fonts; the image decoders compiled to
 * WebAssembly for JPEG 2000, JBIG2 and colour profiles) go into the build output beside the page,
 * at the addresses the renderer module gives them. The scripting sandbox is left out: scripts in
 * PDFs never run here.
 */
const pdfjsAssets = [
  { folder: "build", files: /^pdf\.(worker|renderer)\.min\.mjs$/, into: "" },
  { folder: "cmaps", files: /./, into: "cmaps/" },
  { folder: "standard_fonts", files: /./, into: "standard_fonts/" },
  { folder: "wasm", files: /^(openjpeg|jbig2|qcms_bg)\.wasm$|^LICENSE_(PDFJS_)?(OPENJPEG|JBIG2|QCMS)$/, into: "wasm/" },
];

/** Every character beyond the Latin ones in the page's own source, for its fonts (lib/pageFonts.ts). */
function pageGlyphs() {
  const glyphs = new Set();
  const source = join(import.meta.dirname, "src");
  for (const file of readdirSync(source, { recursive: true, encoding: "utf8" })) {
    if (!/\.tsx?$/.test(file) || /\.test\.tsx?$/.test(file)) continue;
    for (const glyph of readFileSync(join(source, file), "utf8"))
      if ((glyph.codePointAt(0) ?? 0) > 0x2fff) glyphs.add(glyph);
  }
  return [...glyphs].sort().join("");
}

// JSX goes through esbuild's automatic runtime; the page needs no fast-refresh plugin.
export default defineConfig({
  esbuild: { jsx: "automatic" },
  define: { __PAGE_GLYPHS__: JSON.stringify(pageGlyphs()) },
  // The build's settings (web site, usage-data service) come from the .env file the build writes.
  envDir: process.env.MERVANE_PAGE_ENV_DIR ?? ".",
  plugins: [
    tailwindcss(),
    {
      name: "mervane-pdfjs-assets",
      apply: "build",
      generateBundle() {
        for (const { folder, files, into } of pdfjsAssets) {
          for (const name of readdirSync(join(pdfjsRoot, folder)).filter((file) => files.test(file))) {
            this.emitFile({
              type: "asset",
              fileName: into + name,
              source: readFileSync(join(pdfjsRoot, folder, name)),
            });
          }
        }
      },
    },
  ],
  // The thumbnail lanes' worker imports the renderer, which loads parts of itself on demand.
  worker: { format: "es" },
  build: {
    outDir: process.env.MERVANE_PAGE_OUT_DIR ?? "dist",
    emptyOutDir: true,
    target: "es2022",
    rollupOptions: {
      // "use client" markers of the UI libraries mean nothing in a client-only bundle.
      onwarn(warning, warn) {
        if (warning.code !== "MODULE_LEVEL_DIRECTIVE") warn(warning);
      },
    },
  },
  test: {
    environment: "jsdom",
    include: ["src/**/*.test.{ts,tsx}"],
    setupFiles: ["src/test/setup.ts"],
    // The first render of a file imports the UI libraries; on a machine busy with builds that alone
    // can pass vitest's default of 5 s.
    testTimeout: 20_000,
  },
});
