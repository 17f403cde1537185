// One legal text: an optional date line, then each section's heading over its body.
import type { LegalSection } from "../content/legalTexts";

interface LegalSectionsProps {
  sections: LegalSection[];
  lastUpdated?: string;
}

export function LegalSections({ sections, lastUpdated }: LegalSectionsProps) {
  return (
    <div className="space-y-4 text-sm">
      {lastUpdated && <p className="text-xs text-muted-foreground">最終更新日: {lastUpdated}</p>}
      {sections.map((section) => (
        <section key={section.heading}>
          <h3 className="font-semibold">{section.heading}</h3>
          <p className="mt-1 leading-relaxed whitespace-pre-line text-muted-foreground">{section.body}</p>
        </section>
      ))}
    </div>
  );
}
