// Class names of the page's components. Later classes override earlier ones of the same kind
// (tailwind-merge), so a caller's `hover:bg-destructive` replaces a variant's `hover:bg-muted`
// instead of losing to it through the style sheet's order.
import { clsx, type ClassValue } from "clsx";
import { twMerge } from "tailwind-merge";

export function cn(...inputs: ClassValue[]): string {
  return twMerge(clsx(inputs));
}
