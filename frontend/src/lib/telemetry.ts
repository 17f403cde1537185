// Opt-in usage data: records wait in browser storage while the application runs and are posted to
// the usage-data table service when the page next starts. Without consent, or in a build without a
// configured service, nothing is queued and nothing is sent.
import { appVersion } from "./shell";
import { readStored, removeStored, writeStored } from "./storage";

export const TELEMETRY_CONSENT_KEY = "mervane:telemetry-consent";
export const OCR_QUEUE_KEY = "mervane_telemetry_ocr";
export const USAGE_QUEUE_KEY = "mervane_telemetry_usage";

export interface OcrTelemetryRecord {
  page_index: number;
  ocr_raw: string | null;
  ocr_corrected: string | null;
  confidence: number | null;
  /** Absent in records of an OCR run. */
  user_edited?: string | null;
  app_version: string;
}

export interface UsageTelemetryRecord {
  app_version: string;
  event_name: string;
  metadata: Record<string, unknown>;
}

let versionRequest: Promise<string> | null = null;

/** The application's version, asked once per page; "unknown" when the shell cannot say. */
export function getAppVersion(): Promise<string> {
  versionRequest ??= appVersion().then(
    (version) => version,
    () => "unknown",
  );
  return versionRequest;
}

function serviceConfig(): { url: string; token: string } | null {
  const url = (import.meta.env.VITE_MERVANE_TELEMETRY_URL ?? "").replace(/\/+$/, "");
  const token = import.meta.env.VITE_MERVANE_TELEMETRY_TOKEN ?? "";
  return url !== "" && token !== "" ? { url, token } : null;
}

export function hasTelemetryConsent(): boolean {
  return readStored(TELEMETRY_CONSENT_KEY) === "true";
}

export function setTelemetryConsent(consent: boolean): void {
  writeStored(TELEMETRY_CONSENT_KEY, consent ? "true" : "false");
  if (!consent) {
    removeStored(OCR_QUEUE_KEY);
    removeStored(USAGE_QUEUE_KEY);
  }
}

export function readTelemetryQueue<T>(key: string): T[] {
  const text = readStored(key);
  if (text === null) return [];
  try {
    const value: unknown = JSON.parse(text);
    return Array.isArray(value) ? (value as T[]) : [];
  } catch {
    return [];
  }
}

export function writeTelemetryQueue<T>(key: string, records: T[]): void {
  writeStored(key, JSON.stringify(records));
}

function queueingAllowed(): boolean {
  return hasTelemetryConsent() && serviceConfig() !== null;
}

export async function queueOcrRecord(record: Omit<OcrTelemetryRecord, "app_version">): Promise<void> {
  if (!queueingAllowed()) return;
  const app_version = await getAppVersion();
  // Consent withdrawn during the wait deleted the queues; a late record must not start them again.
  if (!hasTelemetryConsent()) return;
  // Read, append and write without a pause in between, so reports arriving together all stay.
  const queue = readTelemetryQueue<OcrTelemetryRecord>(OCR_QUEUE_KEY);
  queue.push({ ...record, app_version });
  writeTelemetryQueue(OCR_QUEUE_KEY, queue);
}

export async function queueUsageEvent(name: string, metadata: Record<string, unknown> = {}): Promise<void> {
  if (!queueingAllowed()) return;
  const app_version = await getAppVersion();
  if (!hasTelemetryConsent()) return;
  const queue = readTelemetryQueue<UsageTelemetryRecord>(USAGE_QUEUE_KEY);
  queue.push({ app_version, event_name: name, metadata });
  writeTelemetryQueue(USAGE_QUEUE_KEY, queue);
}

/** One POST of the rows to the table; fails only when the request cannot be completed. */
export async function postTelemetryRows(table: string, rows: unknown[]): Promise<void> {
  const service = serviceConfig();
  if (rows.length === 0 || service === null) return;
  await fetch(`${service.url}/rest/v1/${table}`, {
    method: "POST",
    headers: {
      "Content-Type": "application/json",
      apikey: service.token,
      Authorization: `Bearer ${service.token}`,
      Prefer: "return=minimal",
    },
    body: JSON.stringify(rows),
  });
}

/** Sends what earlier runs queued; on a failed request both lists go back in front of newer records. */
export async function flushTelemetry(): Promise<void> {
  if (!hasTelemetryConsent() || serviceConfig() === null) return;
  const ocr = readTelemetryQueue<OcrTelemetryRecord>(OCR_QUEUE_KEY);
  const usage = readTelemetryQueue<UsageTelemetryRecord>(USAGE_QUEUE_KEY);
  if (ocr.length === 0 && usage.length === 0) return;
  removeStored(OCR_QUEUE_KEY);
  removeStored(USAGE_QUEUE_KEY);
  const results = await Promise.allSettled([
    postTelemetryRows("ocr_telemetry", ocr),
    postTelemetryRows("usage_telemetry", usage),
  ]);
  // Consent withdrawn while the requests ran deleted the queues for good: nothing goes back.
  if (results.some((result) => result.status === "rejected") && hasTelemetryConsent()) {
    writeTelemetryQueue(OCR_QUEUE_KEY, [...ocr, ...readTelemetryQueue<OcrTelemetryRecord>(OCR_QUEUE_KEY)]);
    writeTelemetryQueue(USAGE_QUEUE_KEY, [...usage, ...readTelemetryQueue<UsageTelemetryRecord>(USAGE_QUEUE_KEY)]);
  }
}
