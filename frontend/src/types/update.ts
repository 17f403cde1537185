// Records of the update check as the native side answers them.

/** Causes of a failed update connection, as the connection diagnostic names them. */
export type ConnectionErrorClass =
  | "TlsHandshakeFailed"
  | "ConnectionTimeout"
  | "DnsResolutionFailed"
  | "ProxyConnectionRefused"
  | "ConnectionRefused"
  | "HttpError"
  | "InvalidResponse"
  | "NetworkError";

export interface ConnectionDiagnosis {
  proxy_used: boolean;
  tls_ok: boolean;
  http_status: number | null;
  error_code: ConnectionErrorClass | null;
}

/** A newer release found by the updater's check; `rid` names it for the download. */
export interface UpdateHandle {
  rid: number;
  currentVersion: string;
  version: string;
  date: string | null;
  body: string | null;
}

/** Progress of a download and installation, as the updater reports it. */
export type DownloadEvent =
  | { event: "Started"; data: { contentLength: number | null } }
  | { event: "Progress"; data: { chunkLength: number } }
  | { event: "Finished" };
