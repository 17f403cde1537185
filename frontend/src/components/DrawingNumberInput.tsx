// The inline editor of a drawing number, in a card or a table row. Enter and leaving the field
// commit the text as typed (no trimming); Escape commits the old value, which records nothing.
import { useEffect, useRef, useState } from "react";
import { cn } from "../lib/cn";

/** Delay before the field takes the focus: the double click that opened it must settle first. */
export const EDITOR_FOCUS_DELAY_MS = 50;

interface DrawingNumberInputProps {
  initialValue: string;
  onCommit: (text: string) => void;
  className?: string;
}

export function DrawingNumberInput({ initialValue, onCommit, className }: DrawingNumberInputProps) {
  const [text, setText] = useState(initialValue);
  const input = useRef<HTMLInputElement>(null);
  // Escape ends the edit, and the unmount that follows blurs the field: commit only once.
  const committed = useRef(false);

  useEffect(() => {
    const timer = window.setTimeout(() => {
      input.current?.focus();
      input.current?.select();
    }, EDITOR_FOCUS_DELAY_MS);
    return () => window.clearTimeout(timer);
  }, []);

  const commit = (value: string) => {
    if (committed.current) return;
    committed.current = true;
    onCommit(value);
  };

  return (
    <input
      ref={input}
      type="text"
      aria-label="図番"
      value={text}
      onChange={(event) => setText(event.target.value)}
      onKeyDown={(event) => {
        // The page's own keys (Delete, select-all, arrows) must not act while typing.
        event.stopPropagation();
        if (event.key === "Enter") commit(text);
        else if (event.key === "Escape") commit(initialValue);
      }}
      onBlur={() => commit(text)}
      onClick={(event) => event.stopPropagation()}
      onDoubleClick={(event) => event.stopPropagation()}
      onPointerDown={(event) => event.stopPropagation()}
      className={cn(
        "h-6 w-full min-w-0 rounded border border-primary bg-background px-1.5 font-mono text-xs outline-none",
        className,
      )}
    />
  );
}
