// Usage-data reports for the other state units; sends what earlier runs queued once on mount.
import { useCallback, useEffect } from "react";
import { flushTelemetry, queueOcrRecord, queueUsageEvent } from "../lib/telemetry";

/** The part of an OCR result that the usage data keeps. */
export interface OcrOutcome {
  raw: string;
  text: string;
  confidence: number;
}

/** Queues one usage event: a feature used, with what it was used on. */
export type TrackFeature = (name: string, metadata?: Record<string, unknown>) => void;

export function useTelemetry() {
  useEffect(() => {
    flushTelemetry().catch(() => {});
  }, []);

  const trackOcrBatch = useCallback((results: OcrOutcome[], pageIndices?: number[]) => {
    results.forEach((result, i) => {
      void queueOcrRecord({
        page_index: pageIndices?.[i] ?? i,
        ocr_raw: result.raw === "" ? null : result.raw,
        ocr_corrected: result.text === "" ? null : result.text,
        confidence: result.confidence,
      });
    });
  }, []);

  const trackUserEdit = useCallback((pageIndex: number, oldValue: string | null, newValue: string | null) => {
    void queueOcrRecord({
      page_index: pageIndex,
      ocr_raw: null,
      ocr_corrected: oldValue,
      confidence: null,
      user_edited: newValue,
    });
  }, []);

  const trackFeature = useCallback((name: string, metadata: Record<string, unknown> = {}) => {
    void queueUsageEvent(name, metadata);
  }, []);

  return { trackOcrBatch, trackUserEdit, trackFeature };
}
