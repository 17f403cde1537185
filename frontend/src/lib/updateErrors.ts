// Why an update check or download failed, and what the banner tells the user about it.
import type { ConnectionErrorClass } from "../types/update";
import { updateManifestUrl } from "./buildSettings";

const KEYWORD_CLASSES: [test: (text: string) => boolean, code: ConnectionErrorClass][] = [
  [(t) => ["tls", "ssl", "certificate", "handshake"].some((k) => t.includes(k)), "TlsHandshakeFailed"],
  [(t) => t.includes("timeout") || t.includes("timed out"), "ConnectionTimeout"],
  [(t) => ["dns", "resolve", "getaddrinfo"].some((k) => t.includes(k)), "DnsResolutionFailed"],
  [(t) => t.includes("proxy") && t.includes("refused"), "ProxyConnectionRefused"],
  [(t) => t.includes("refused") || t.includes("reset"), "ConnectionRefused"],
];

/**
 * The cause of a failure from the words of its message, tested in a fixed order (TLS words win
 * over everything else). "HttpError" and "InvalidResponse" only come from the native diagnosis.
 */
export function classifyUpdateError(message: string): ConnectionErrorClass {
  const text = message.toLowerCase();
  return KEYWORD_CLASSES.find(([test]) => test(text))?.[1] ?? "NetworkError";
}

function hostOf(url: string): string {
  try {
    return new URL(url).hostname;
  } catch {
    return "";
  }
}

/** The sentence the banner shows for a cause; unknown or missing causes get the general one. */
export function updateErrorMessage(code: string | null | undefined, manifestUrl = updateManifestUrl()): string {
  switch (code) {
    case "TlsHandshakeFailed":
      return "セキュリティ証明書の検証に失敗しました。社内ネットワークの場合、IT管理者にお問い合わせください。";
    case "ConnectionTimeout":
      return "接続がタイムアウトしました。ネットワーク接続を確認してください。";
    case "DnsResolutionFailed":
      return "サーバーが見つかりません。ネットワーク接続を確認してください。";
    case "ProxyConnectionRefused":
      return "プロキシサーバーへの接続が拒否されました。ネットワーク設定を確認してください。";
    case "ConnectionRefused":
      return "サーバーへの接続が拒否されました。ファイアウォールの設定を確認してください。";
    case "HttpError":
      return (
        `アップデートサーバー（${hostOf(manifestUrl)}）へのアクセスがブロックされています。` +
        "社内ネットワークの場合、IT管理者に当該ドメインの許可を依頼してください。" +
        "更新履歴ページで最新バージョンを定期的にご確認ください。"
      );
    case "InvalidResponse":
      return "サーバーの応答が不正です。しばらく後にもう一度お試しください。";
    case "NetworkError":
      return "ネットワークエラーが発生しました。接続を確認してください。";
    default:
      return "アップデートの確認に失敗しました。";
  }
}
