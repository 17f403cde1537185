// The strip under the title bar that offers a newer version: update with progress, restart, or a
// manual download; or, through UpdateErrorBanner, why the check failed.
import { X } from "lucide-react";
import { updateBannerVariant } from "../lib/updateBannerVariant";
import { updateErrorMessage } from "../lib/updateErrors";
import { UpdateErrorBanner } from "./UpdateErrorBanner";
import { Button } from "./ui/Button";

interface UpdateBannerProps {
  version: string | null;
  downloading: boolean;
  progress: number;
  downloaded: boolean;
  onDownload: () => void;
  onRelaunch: () => void;
  onDismiss: () => void;
  checkErrorCode: string | null;
  downloadErrorCode: string | null;
  /** Absent when there is no address to open. */
  onOpenReleasePage?: () => void;
  onOpenChangelogPage?: () => void;
  fallbackOnly: boolean;
}

export function UpdateBanner(props: UpdateBannerProps) {
  const variant = updateBannerVariant(props);
  if (variant === "check-failed") {
    return (
      <UpdateErrorBanner
        errorCode={props.checkErrorCode}
        onOpenChangelogPage={props.onOpenChangelogPage}
        onDismiss={props.onDismiss}
      />
    );
  }
  const closable = variant !== "downloading" && variant !== "downloaded";
  return (
    <div
      role="status"
      data-testid="update-banner"
      className="flex shrink-0 items-center gap-3 border-b border-border bg-primary/10 px-4 py-2 text-sm"
    >
      <span className="min-w-0 flex-1">
        {variant === "fallback"
          ? `v${props.version} が利用可能です（自動更新が利用できないため、手動でダウンロードしてください）`
          : `v${props.version} が利用可能です`}
      </span>
      {variant === "fallback" && props.onOpenReleasePage && (
        <Button size="sm" onClick={props.onOpenReleasePage}>
          ダウンロードページ
        </Button>
      )}
      {variant === "downloading" && (
        <div className="flex items-center gap-2">
          <div
            role="progressbar"
            aria-label="アップデートのダウンロード"
            aria-valuemin={0}
            aria-valuemax={100}
            aria-valuenow={props.progress}
            className="h-2 w-40 overflow-hidden rounded-full bg-muted"
          >
            <div className="h-full bg-primary transition-[width]" style={{ width: `${props.progress}%` }} />
          </div>
          <span className="w-10 text-right tabular-nums">{props.progress}%</span>
        </div>
      )}
      {variant === "downloaded" && (
        <Button size="sm" onClick={props.onRelaunch}>
          再起動
        </Button>
      )}
      {variant === "download-failed" && (
        <>
          <span className="text-destructive">{updateErrorMessage(props.downloadErrorCode)}</span>
          {props.onOpenReleasePage && (
            <Button size="sm" variant="outline" onClick={props.onOpenReleasePage}>
              手動ダウンロード
            </Button>
          )}
        </>
      )}
      {variant === "available" && (
        <Button size="sm" onClick={props.onDownload}>
          更新する
        </Button>
      )}
      {closable && (
        <Button size="icon-sm" variant="ghost" aria-label="通知を閉じる" onClick={props.onDismiss}>
          <X />
        </Button>
      )}
    </div>
  );
}
