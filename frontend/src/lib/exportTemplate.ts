// The file name proposed for a save as, made from the settings' export template.

export const DEFAULT_EXPORT_TEMPLATE = "{filename}_sorted";

/** The file name without a final ".pdf" in any case. */
export function stripPdfExtension(name: string): string {
  return name.replace(/\.pdf$/i, "");
}

/**
 * Each placeholder is replaced once, in a fixed order, in the growing text: a placeholder that the
 * inserted file name brings along is filled by a later step when the template did not use it first.
 * Dates are UTC, so a name does not depend on the machine's time zone.
 */
export function expandExportTemplate(template: string, mainFileName: string, pageCount: number, now = new Date()) {
  const iso = now.toISOString(); // YYYY-MM-DDTHH:MM:SS.sssZ, always UTC
  const steps: [string, string][] = [
    ["{filename}", stripPdfExtension(mainFileName)],
    ["{date}", iso.slice(0, 10)],
    ["{datetime}", iso.slice(0, 19).replace("T", "-").replaceAll(":", "-")],
    ["{count}", String(pageCount)],
  ];
  // A function as replacement keeps "$" in a file name literal.
  const name = steps.reduce((text, [placeholder, value]) => text.replace(placeholder, () => value), template);
  return `${name}.pdf`;
}
