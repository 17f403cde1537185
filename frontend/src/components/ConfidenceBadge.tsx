// The OCR confidence of a drawing number in percent: green above 80, yellow above 50, red below.
import { cn } from "../lib/cn";
import { confidenceLevel, confidencePercent } from "../lib/pageEntry";

const colours = {
  high: "bg-green-500/15 text-green-700 dark:text-green-400",
  medium: "bg-yellow-500/15 text-yellow-700 dark:text-yellow-400",
  low: "bg-red-500/15 text-red-700 dark:text-red-400",
};

export function ConfidenceBadge({ confidence }: { confidence: number }) {
  return (
    <span
      data-level={confidenceLevel(confidence)}
      className={cn("shrink-0 rounded px-1 text-[10px] font-medium tabular-nums", colours[confidenceLevel(confidence)])}
    >
      {confidencePercent(confidence)}
    </span>
  );
}
