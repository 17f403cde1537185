// Acceptance of the terms shown before first use.
import { setTelemetryConsent } from "./telemetry";

export const TERMS_ACCEPTED_KEY = "mervane:disclaimer-accepted-v4";

export function readTermsAccepted(): boolean {
  return window.localStorage.getItem(TERMS_ACCEPTED_KEY) === "true";
}

/** Stores the acceptance for good, together with the usage-data choice made in the same dialog. */
export function storeTermsAcceptance(consent: boolean): void {
  window.localStorage.setItem(TERMS_ACCEPTED_KEY, "true");
  setTelemetryConsent(consent);
}
