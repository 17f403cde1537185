// Which form the update banner takes: the first that applies, in this order.

export type UpdateBannerVariant =
  | "check-failed" // the check failed and no newer version is known
  | "fallback" // a newer version known only from the web site: manual download
  | "downloading"
  | "downloaded" // installed: restart offered
  | "download-failed" // manual download offered
  | "available"; // update offered

export interface UpdateBannerFacts {
  version: string | null;
  downloading: boolean;
  downloaded: boolean;
  checkErrorCode: string | null;
  downloadErrorCode: string | null;
  fallbackOnly: boolean;
}

export function updateBannerVariant(facts: UpdateBannerFacts): UpdateBannerVariant {
  if (facts.checkErrorCode !== null && facts.version === null) return "check-failed";
  if (facts.fallbackOnly) return "fallback";
  if (facts.downloading) return "downloading";
  if (facts.downloaded) return "downloaded";
  if (facts.downloadErrorCode !== null) return "download-failed";
  return "available";
}
