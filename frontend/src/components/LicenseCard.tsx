// One package of a licence list: name, licence expression, repository link and licence text.
export interface LicenseRecord {
  name: string;
  licenses: string;
  repository?: string;
  licenseText?: string;
}

export function LicenseCard({ record }: { record: LicenseRecord }) {
  return (
    <article data-testid="license-card" className="space-y-2 rounded-md border border-border bg-muted/40 p-3">
      <div className="flex items-start justify-between gap-2">
        <h4 className="text-sm font-bold break-all">{record.name}</h4>
        <span className="shrink-0 rounded border border-border px-1.5 py-0.5 font-mono text-[10px]">
          {record.licenses}
        </span>
      </div>
      {record.repository && (
        <a
          href={record.repository}
          target="_blank"
          rel="noreferrer"
          className="block text-xs break-all text-primary hover:underline"
        >
          {record.repository}
        </a>
      )}
      {record.licenseText && (
        <pre className="max-h-48 overflow-y-auto rounded bg-background p-2 font-mono text-[10px] whitespace-pre-wrap">
          {record.licenseText}
        </pre>
      )}
    </article>
  );
}
