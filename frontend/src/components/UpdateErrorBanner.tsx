// The update banner when the check failed and no newer version is known: why, and where to look.
import { TriangleAlert, X } from "lucide-react";
import { updateErrorMessage } from "../lib/updateErrors";
import { Button } from "./ui/Button";

interface UpdateErrorBannerProps {
  errorCode: string | null;
  /** Absent when the build names no change-history page. */
  onOpenChangelogPage?: () => void;
  onDismiss: () => void;
}

export function UpdateErrorBanner({ errorCode, onOpenChangelogPage, onDismiss }: UpdateErrorBannerProps) {
  return (
    <div
      role="status"
      data-testid="update-banner"
      className="flex shrink-0 items-center gap-3 border-b border-border bg-destructive/10 px-4 py-2 text-sm"
    >
      <TriangleAlert className="size-4 shrink-0 text-destructive" aria-hidden />
      <span className="min-w-0 flex-1">{updateErrorMessage(errorCode)}</span>
      {onOpenChangelogPage && (
        <Button size="sm" variant="outline" onClick={onOpenChangelogPage}>
          手動で確認
        </Button>
      )}
      <Button size="icon-sm" variant="ghost" aria-label="通知を閉じる" onClick={onDismiss}>
        <X />
      </Button>
    </div>
  );
}
