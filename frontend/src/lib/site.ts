// Addresses of the maker's web site, set when the page is built (empty means none is configured).

const base = (import.meta.env.VITE_MERVANE_SITE_URL ?? "").replace(/\/+$/, "");

export const siteUrls = {
  home: base === "" ? "" : `${base}/`,
  manual: base === "" ? "" : `${base}/manual`,
  contact: base === "" ? "" : `${base}/contact`,
  feedback: import.meta.env.VITE_MERVANE_FEEDBACK_URL ?? (base === "" ? "" : `${base}/feedback`),
};
