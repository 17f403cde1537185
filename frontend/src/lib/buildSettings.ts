// Addresses fixed when the page is built (the .env file that the build writes from the CMake cache,
// the same values the native side is built with). The test host serves this very page and may point
// the update endpoint and the web site at servers of a test: it sets
// window.__MERVANE_TEST_SETTINGS__ before the page's scripts run, and may lengthen the update
// check's delay after the start so that a test has time to act within it. The application's window
// never sets it.

interface TestSettings {
  updateEndpoint?: string;
  siteUrl?: string;
  updateCheckDelayMs?: number;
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

const UPDATE_CHECK_DELAY_MS = 3000;

/** How long after the start the update check waits: 3 s, or longer where the test host says so. */
export function updateCheckDelayMs(): number {
  const requested = window.__MERVANE_TEST_SETTINGS__?.updateCheckDelayMs;
  return typeof requested === "number" && requested > UPDATE_CHECK_DELAY_MS ? requested : UPDATE_CHECK_DELAY_MS;
}
