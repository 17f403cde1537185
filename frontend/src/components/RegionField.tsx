// A number field of the OCR rectangle: two decimals while it is not being typed in.
import { useId, useState } from "react";

interface RegionFieldProps {
  label: string;
  value: number;
  onChange: (value: number) => void;
}

export function RegionField({ label, value, onChange }: RegionFieldProps) {
  const id = useId();
  // What the user is typing; reformatting it on every keystroke would fight the caret.
  const [draft, setDraft] = useState<string | null>(null);
  return (
    <div className="flex flex-col gap-1">
      <label htmlFor={id} className="text-xs text-muted-foreground">
        {label}
      </label>
      <input
        id={id}
        type="number"
        step={0.01}
        min={0}
        max={1}
        className="h-8 w-full rounded-md border border-border bg-background px-2 font-mono text-sm"
        value={draft ?? value.toFixed(2)}
        onFocus={() => setDraft(value.toFixed(2))}
        onBlur={() => setDraft(null)}
        onChange={(event) => {
          setDraft(event.target.value);
          const typed = Number.parseFloat(event.target.value);
          onChange(Number.isNaN(typed) ? 0 : typed);
        }}
      />
    </div>
  );
}
