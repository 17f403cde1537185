// Addresses of the maker's web site, set when the page is built (empty: none configured).
import { openExternal } from "./shell";

const setting = (value: string | undefined) => (value ?? "").trim();
const base = setting(import.meta.env.VITE_MERVANE_SITE_URL).replace(/\/+$/, "");
const below = (path: string) => (base === "" ? "" : `${base}${path}`);

export const siteUrls = {
  home: below("/"),
  manual: below("/manual"),
  contact: below("/contact"),
  feedback: setting(import.meta.env.VITE_MERVANE_FEEDBACK_URL) || below("/feedback"),
};

/** Opens one of the site's pages in the system browser; failures only reach the console. */
export function openSitePage(url: string, caller: string): void {
  if (url === "") {
    console.warn(`[${caller}] this build names no web site`);
    return;
  }
  openExternal(url).catch((error: unknown) => console.error(`[${caller}] open failed`, error));
}
