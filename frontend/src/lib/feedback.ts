// The feedback invitation opens after a save until it has been closed once.
import { readStored, writeStored } from "./storage";

export const FEEDBACK_DISMISSED_KEY = "mervane:feedback-dismissed";

export function isFeedbackDismissed(): boolean {
  return readStored(FEEDBACK_DISMISSED_KEY) === "true";
}

export function dismissFeedback(): void {
  writeStored(FEEDBACK_DISMISSED_KEY, "true");
}
