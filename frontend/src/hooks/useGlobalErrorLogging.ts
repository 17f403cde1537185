// Uncaught errors and rejections are logged and otherwise left alone: the page stays usable.
import { useEffect } from "react";

export function useGlobalErrorLogging() {
  useEffect(() => {
    const onError = (event: ErrorEvent) => console.error("[global error]", event.error ?? event.message);
    const onRejection = (event: PromiseRejectionEvent) => console.error("[unhandled rejection]", event.reason);
    window.addEventListener("error", onError);
    window.addEventListener("unhandledrejection", onRejection);
    return () => {
      window.removeEventListener("error", onError);
      window.removeEventListener("unhandledrejection", onRejection);
    };
  }, []);
}
