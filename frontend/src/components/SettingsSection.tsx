// A section of a settings tab whose header collapses and opens it.
import { ChevronDown, ChevronRight } from "lucide-react";
import type { ReactNode } from "react";

interface SettingsSectionProps {
  title: string;
  open: boolean;
  onToggle: () => void;
  help?: ReactNode;
  children: ReactNode;
}

export function SettingsSection({ title, open, onToggle, help, children }: SettingsSectionProps) {
  return (
    <section className="flex flex-col gap-3 rounded-md border border-border p-3">
      <div className="flex items-center gap-1">
        <button
          type="button"
          aria-expanded={open}
          onClick={onToggle}
          className="flex items-center gap-1 text-sm font-semibold"
        >
          {open ? <ChevronDown className="size-4" /> : <ChevronRight className="size-4" />}
          {title}
        </button>
        {help}
      </div>
      {open && children}
    </section>
  );
}
