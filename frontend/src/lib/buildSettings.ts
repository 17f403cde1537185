// Addresses fixed when the page is built (the .env file that the build writes from the CMake cache,
// the same values the native side is built with). The test host serves this very page and may point
// the update endpoint and the web site at servers of a test: it sets
// window.__MERVANE_TEST_SETTINGS__ before the page's scripts run. The application's window never
// sets it.

interface TestSettings {
  updateEndpoint?: string;
  siteUrl?: string;
}

declare global {
  interface Window {
    __MERVANE_TEST_SETTINGS__?: TestSettings;
  }
}

const trimmed = (value: string | undefined) => (value ?? "").trim();

/** The maker's web site without a trailing "/"; empty when the build names none. */
export function siteBaseUrl(): string {
  const value = window.__MERVANE_TEST_SETTINGS__?.siteUrl ?? import.meta.env.VITE_MERVANE_SITE_URL;
  return trimmed(value).replace(/\/+$/, "");
}

/** The updater's manifest address ("https://" + update host + "/latest.json"); empty without a host. */
export function updateManifestUrl(): string {
  const override = window.__MERVANE_TEST_SETTINGS__?.updateEndpoint;
  if (override !== undefined) return trimmed(override);
  const host = trimmed(import.meta.env.VITE_MERVANE_UPDATE_HOST);
  return host === "" ? "" : `https://${host}/latest.json`;
}
