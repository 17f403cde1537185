import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const SERVICE = "https://usage.example.test";

/** A fresh module per test: the version cache lives as long as the module. */
async function loadTelemetry() {
  vi.resetModules();
  return import("./telemetry");
}

/** fetch stand-in: "/ipc/plugin:app|version" answers the version, service posts go to `post`. */
function stubFetch(post: (url: string, init: RequestInit) => Promise<Response>) {
  const fetchMock = vi.fn(async (url: string, init: RequestInit) => {
    if (decodeURIComponent(url) === "/ipc/plugin:app|version")
      return new Response(JSON.stringify("0.4.0"), { status: 200 });
    return post(url, init);
  });
  vi.stubGlobal("fetch", fetchMock);
  return fetchMock;
}

const servicePosts = (fetchMock: ReturnType<typeof stubFetch>) =>
  fetchMock.mock.calls.filter(([url]) => url.startsWith(SERVICE));

describe("usage data", () => {
  beforeEach(() => {
    localStorage.clear();
    vi.stubEnv("VITE_MERVANE_TELEMETRY_URL", SERVICE);
    vi.stubEnv("VITE_MERVANE_TELEMETRY_TOKEN", "header.payload.signature");
  });
  afterEach(() => {
    vi.unstubAllEnvs();
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
  });

  it("queues nothing without consent, and withdrawing consent deletes both queues", async () => {
    const t = await loadTelemetry();
    stubFetch(async () => new Response(null, { status: 201 }));
    await t.queueUsageEvent("rotate", { angle: 90 });
    expect(localStorage.getItem(t.USAGE_QUEUE_KEY)).toBeNull();

    t.setTelemetryConsent(true);
    await t.queueUsageEvent("rotate", { angle: 90 });
    await t.queueOcrRecord({ page_index: 3, ocr_raw: "A1", ocr_corrected: "A-1", confidence: 0.9 });
    expect(t.readTelemetryQueue(t.USAGE_QUEUE_KEY)).toEqual([
      { app_version: "0.4.0", event_name: "rotate", metadata: { angle: 90 } },
    ]);
    expect(localStorage.getItem(t.OCR_QUEUE_KEY)).toBe(
      '[{"page_index":3,"ocr_raw":"A1","ocr_corrected":"A-1","confidence":0.9,"app_version":"0.4.0"}]',
    );

    t.setTelemetryConsent(false);
    expect(localStorage.getItem(t.TELEMETRY_CONSENT_KEY)).toBe("false");
    expect(localStorage.getItem(t.OCR_QUEUE_KEY)).toBeNull();
    expect(localStorage.getItem(t.USAGE_QUEUE_KEY)).toBeNull();
  });

  it("keeps every record of reports that arrive together", async () => {
    const t = await loadTelemetry();
    stubFetch(async () => new Response(null));
    t.setTelemetryConsent(true);
    await Promise.all(
      Array.from({ length: 10 }, (_, i) =>
        t.queueOcrRecord({ page_index: i, ocr_raw: null, ocr_corrected: null, confidence: 0.5 }),
      ),
    );
    expect(t.readTelemetryQueue<{ page_index: number }>(t.OCR_QUEUE_KEY).map((r) => r.page_index)).toEqual([
      0, 1, 2, 3, 4, 5, 6, 7, 8, 9,
    ]);
  });

  it("records 'unknown' when the shell cannot tell the version", async () => {
    const t = await loadTelemetry();
    vi.stubGlobal(
      "fetch",
      vi.fn(async () => new Response(JSON.stringify("refused"), { status: 400 })),
    );
    t.setTelemetryConsent(true);
    await t.queueUsageEvent("sort", { page_count: 2 });
    expect(t.readTelemetryQueue(t.USAGE_QUEUE_KEY)).toEqual([
      { app_version: "unknown", event_name: "sort", metadata: { page_count: 2 } },
    ]);
  });

  it("flush posts one request per non-empty table with the service headers and empties the queues", async () => {
    const t = await loadTelemetry();
    const fetchMock = stubFetch(async () => new Response(null, { status: 500 }));
    t.setTelemetryConsent(true);
    t.writeTelemetryQueue(t.USAGE_QUEUE_KEY, [{ app_version: "0.4.0", event_name: "delete", metadata: { count: 2 } }]);
    await t.flushTelemetry();

    const posts = servicePosts(fetchMock);
    expect(posts).toHaveLength(1);
    const [url, init] = posts[0]!;
    expect(url).toBe(`${SERVICE}/rest/v1/usage_telemetry`);
    expect(init).toMatchObject({
      method: "POST",
      headers: {
        "Content-Type": "application/json",
        apikey: "header.payload.signature",
        Authorization: "Bearer header.payload.signature",
        Prefer: "return=minimal",
      },
      body: '[{"app_version":"0.4.0","event_name":"delete","metadata":{"count":2}}]',
    });
    // A completed request counts as delivered whatever its status.
    expect(localStorage.getItem(t.USAGE_QUEUE_KEY)).toBeNull();
  });

  it.each([
    ["no consent", false, [1]],
    ["both queues empty", true, []],
  ])("flush makes no request with %s", async (_case, consent, records) => {
    const t = await loadTelemetry();
    const fetchMock = stubFetch(async () => new Response(null));
    localStorage.setItem(t.TELEMETRY_CONSENT_KEY, String(consent));
    if (records.length > 0) t.writeTelemetryQueue(t.OCR_QUEUE_KEY, records);
    await t.flushTelemetry();
    expect(servicePosts(fetchMock)).toHaveLength(0);
    expect(t.readTelemetryQueue(t.OCR_QUEUE_KEY)).toEqual(records);
  });

  it("a build without a configured service neither queues nor sends", async () => {
    vi.stubEnv("VITE_MERVANE_TELEMETRY_TOKEN", "");
    const t = await loadTelemetry();
    const fetchMock = stubFetch(async () => new Response(null));
    t.setTelemetryConsent(true);
    await t.queueUsageEvent("pdf_load", { page_count: 1 });
    t.writeTelemetryQueue(t.OCR_QUEUE_KEY, [{ page_index: 0 }]);
    await t.flushTelemetry();
    expect(localStorage.getItem(t.USAGE_QUEUE_KEY)).toBeNull();
    expect(servicePosts(fetchMock)).toHaveLength(0);
  });

  it("a failed request puts both sent lists back in front of records queued meanwhile", async () => {
    const t = await loadTelemetry();
    t.setTelemetryConsent(true);
    t.writeTelemetryQueue(t.OCR_QUEUE_KEY, [{ page_index: 0 }]);
    t.writeTelemetryQueue(t.USAGE_QUEUE_KEY, [{ event_name: "old" }]);
    stubFetch(async (url) => {
      // A record arrives while the requests are under way.
      t.writeTelemetryQueue(t.USAGE_QUEUE_KEY, [...t.readTelemetryQueue(t.USAGE_QUEUE_KEY), { event_name: "new" }]);
      if (url.endsWith("/ocr_telemetry")) throw new TypeError("Failed to fetch");
      return new Response(null, { status: 201 });
    });
    await t.flushTelemetry();
    expect(t.readTelemetryQueue(t.OCR_QUEUE_KEY)).toEqual([{ page_index: 0 }]);
    expect(t.readTelemetryQueue(t.USAGE_QUEUE_KEY)).toEqual([
      { event_name: "old" },
      { event_name: "new" },
      { event_name: "new" },
    ]);
  });

  it("consent withdrawn while a failing flush is under way keeps the queues deleted", async () => {
    const t = await loadTelemetry();
    t.setTelemetryConsent(true);
    t.writeTelemetryQueue(t.OCR_QUEUE_KEY, [{ page_index: 0 }]);
    t.writeTelemetryQueue(t.USAGE_QUEUE_KEY, [{ event_name: "old" }]);
    stubFetch(async () => {
      // The settings switch is turned off while the requests hang.
      t.setTelemetryConsent(false);
      throw new TypeError("Failed to fetch");
    });
    await t.flushTelemetry();
    t.setTelemetryConsent(true);
    expect(localStorage.getItem(t.OCR_QUEUE_KEY)).toBeNull();
    expect(localStorage.getItem(t.USAGE_QUEUE_KEY)).toBeNull();
  });

  it("a report whose version query outlives the consent queues nothing", async () => {
    const t = await loadTelemetry();
    t.setTelemetryConsent(true);
    vi.stubGlobal(
      "fetch",
      vi.fn(async () => {
        t.setTelemetryConsent(false);
        return new Response(JSON.stringify("0.4.0"));
      }),
    );
    await t.queueUsageEvent("rotate", { angle: 90 });
    expect(localStorage.getItem(t.USAGE_QUEUE_KEY)).toBeNull();
  });

  it("a storage that throws reads as no consent and empty queues and drops writes", async () => {
    const t = await loadTelemetry();
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new DOMException("denied", "SecurityError");
    });
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new DOMException("full", "QuotaExceededError");
    });
    expect(t.hasTelemetryConsent()).toBe(false);
    expect(t.readTelemetryQueue(t.OCR_QUEUE_KEY)).toEqual([]);
    expect(() => t.setTelemetryConsent(true)).not.toThrow();
    await expect(t.flushTelemetry()).resolves.toBeUndefined();
  });

  it("an unparsable queue reads as empty", async () => {
    const t = await loadTelemetry();
    localStorage.setItem(t.OCR_QUEUE_KEY, "{not json");
    expect(t.readTelemetryQueue(t.OCR_QUEUE_KEY)).toEqual([]);
    localStorage.setItem(t.OCR_QUEUE_KEY, '{"a":1}');
    expect(t.readTelemetryQueue(t.OCR_QUEUE_KEY)).toEqual([]);
  });
});
