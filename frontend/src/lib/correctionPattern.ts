// The correction pattern that a recognised drawing number suggests for a sort rule.

/** ASCII letters become "@", ASCII digits "#"; everything else (full-width characters too) stays. */
export function toCorrectionPattern(text: string): string {
  return text.replace(/[A-Za-z]/g, "@").replace(/[0-9]/g, "#");
}
