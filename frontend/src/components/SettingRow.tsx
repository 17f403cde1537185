// One row of the settings tab: heading, description and the control the heading labels.
import { useId, type ReactNode } from "react";

interface SettingRowProps {
  heading: string;
  description: ReactNode;
  help?: ReactNode;
  wide?: boolean;
  /** The control, given the id its heading labels. */
  children: (id: string) => ReactNode;
}

export function SettingRow({ heading, description, help, wide = false, children }: SettingRowProps) {
  const id = useId();
  return (
    <div className={wide ? "flex flex-col gap-2 py-4" : "flex items-center justify-between gap-6 py-4"}>
      <div className="min-w-0">
        <div className="flex items-center gap-1">
          <label htmlFor={id} className="text-sm font-medium">
            {heading}
          </label>
          {help}
        </div>
        {!wide && <p className="text-xs text-muted-foreground">{description}</p>}
      </div>
      {children(id)}
      {wide && <p className="text-xs text-muted-foreground">{description}</p>}
    </div>
  );
}
