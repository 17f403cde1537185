/// <reference types="vite/client" />

interface ImportMetaEnv {
  /** Home page of the maker's web site; the manual and contact pages lie below it. */
  readonly VITE_MERVANE_SITE_URL?: string;
  /** Host of the update manifest (https://HOST/latest.json); empty: no update check. */
  readonly VITE_MERVANE_UPDATE_HOST?: string;
  /** The feedback page; defaults to "/feedback" below the web site. */
  readonly VITE_MERVANE_FEEDBACK_URL?: string;
  /** Base address of the usage-data table service; empty sends nothing. */
  readonly VITE_MERVANE_TELEMETRY_URL?: string;
  /** Public access token of the usage-data service. */
  readonly VITE_MERVANE_TELEMETRY_TOKEN?: string;
}

/** The characters beyond the Latin ones that the page's own texts use (set by the build). */
declare const __PAGE_GLYPHS__: string;

/** The renderer's parsing side, imported for what it sets up: it ships without type declarations. */
declare module "pdfjs-dist/build/pdf.worker.mjs";
