import { renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { OCR_QUEUE_KEY, TELEMETRY_CONSENT_KEY, readTelemetryQueue } from "../lib/telemetry";
import { useTelemetry } from "./useTelemetry";

describe("useTelemetry reports", () => {
  beforeEach(() => {
    localStorage.clear();
    localStorage.setItem(TELEMETRY_CONSENT_KEY, "true");
    vi.stubEnv("VITE_MERVANE_TELEMETRY_URL", "https://usage.example.test");
    vi.stubEnv("VITE_MERVANE_TELEMETRY_TOKEN", "t.o.k");
    vi.stubGlobal(
      "fetch",
      vi.fn(async () => new Response(JSON.stringify("0.4.0"))),
    );
  });
  afterEach(() => {
    vi.unstubAllEnvs();
    vi.unstubAllGlobals();
  });

  const queued = () =>
    vi.waitFor(() => {
      const records = readTelemetryQueue<Record<string, unknown>>(OCR_QUEUE_KEY);
      if (records.length === 0) throw new Error("nothing queued yet");
      return records;
    });

  it("an OCR run queues one record per page with its index in the source file", async () => {
    const { result } = renderHook(() => useTelemetry());
    result.current.trackOcrBatch(
      [
        { raw: "A1O1", text: "A-101", confidence: 0.8 },
        { raw: "", text: "", confidence: 0 },
      ],
      [4, 7],
    );
    const records = await vi.waitFor(async () => {
      const list = await queued();
      if (list.length < 2) throw new Error("waiting");
      return list;
    });
    expect(records).toEqual([
      { page_index: 4, ocr_raw: "A1O1", ocr_corrected: "A-101", confidence: 0.8, app_version: "0.4.0" },
      { page_index: 7, ocr_raw: null, ocr_corrected: null, confidence: 0, app_version: "0.4.0" },
    ]);
  });

  it("clearing a drawing number by hand queues a record whose user_edited is null", async () => {
    const { result } = renderHook(() => useTelemetry());
    result.current.trackUserEdit(2, "A-101", null);
    expect(await queued()).toEqual([
      {
        page_index: 2,
        ocr_raw: null,
        ocr_corrected: "A-101",
        confidence: null,
        user_edited: null,
        app_version: "0.4.0",
      },
    ]);
  });
});
