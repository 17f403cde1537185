// Addresses of the maker's web site (empty: the build names no web site).
import { siteBaseUrl } from "./buildSettings";
import { openExternal } from "./shell";

/** An address below the web site, or "" when the build names none. */
export function siteAddress(path: string): string {
  const base = siteBaseUrl();
  return base === "" ? "" : `${base}${path}`;
}

export const siteUrls = {
  home: siteAddress("/"),
  manual: siteAddress("/manual"),
  contact: siteAddress("/contact"),
  feedback: (import.meta.env.VITE_MERVANE_FEEDBACK_URL ?? "").trim() || siteAddress("/feedback"),
};

/** Opens one of the site's pages in the system browser; failures only reach the console. */
export function openSitePage(url: string, caller: string): void {
  if (url === "") {
    console.warn(`[${caller}] this build names no web site`);
    return;
  }
  openExternal(url).catch((error: unknown) => console.error(`[${caller}] open failed`, error));
}
