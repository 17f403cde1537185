import { describe, expect, it } from "vitest";
import { expandExportTemplate } from "./exportTemplate";

// 23:30 on 31 December in UTC is already 1 January at 08:30 in a zone nine hours ahead.
const NEW_YEARS_EVE_UTC = new Date("2025-12-31T23:30:05.000Z");

describe("expandExportTemplate", () => {
  it.each([
    ["{filename}_sorted", "plan.PDF", 3, "plan_sorted.pdf"],
    ["{filename}_{date}", "plan.pdf", 3, "plan_2025-12-31.pdf"],
    ["{datetime}", "plan.pdf", 3, "2025-12-31-23-30-05.pdf"],
    ["{filename}-{count}p", "plan.pdf", 12, "plan-12p.pdf"],
    ["{date}_{date}_{count}{count}", "plan.pdf", 4, "2025-12-31_{date}_4{count}.pdf"],
    // The file name brings placeholders of its own; the later steps fill them.
    ["{filename}", "set {count} of {date}.pdf", 7, "set 7 of 2025-12-31.pdf"],
    ["{count}_{filename}", "set {count}.pdf", 7, "7_set {count}.pdf"],
    ["{filename}", "a.pdf.pdf", 1, "a.pdf.pdf"],
    ["{filename}", "price $& $1.pdf", 1, "price $& $1.pdf"],
    ["fixed name", "plan.pdf", 1, "fixed name.pdf"],
  ])("%s with %s and %i pages gives %s", (template, fileName, count, expected) => {
    expect(expandExportTemplate(template, fileName, count, NEW_YEARS_EVE_UTC)).toBe(expected);
  });

  it("takes the date in UTC, not the local date", () => {
    const previous = process.env.TZ;
    process.env.TZ = "Asia/Tokyo";
    try {
      // 08:00 in Tokyo on 2 January is 23:00 on 1 January in UTC.
      const morning = new Date("2026-01-01T23:00:00.000Z");
      expect(morning.getDate()).toBe(2);
      expect(expandExportTemplate("{date}", "x.pdf", 1, morning)).toBe("2026-01-01.pdf");
    } finally {
      process.env.TZ = previous;
    }
  });
});
