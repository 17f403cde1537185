// The page frame: theme, error boundary, tooltips, the main page (loaded on the client only) and toasts.
import { ThemeProvider } from "next-themes";
import { lazy, Suspense } from "react";
import { Toaster } from "sonner";
import { ErrorBoundary } from "./components/ErrorBoundary";
import { LoadingScreen } from "./components/LoadingScreen";
import { TooltipProvider } from "./components/ui/Tooltip";

const MainPage = lazy(() => import("./components/MainPage"));

export function App() {
  return (
    <ThemeProvider
      attribute="class"
      storageKey="theme"
      defaultTheme="dark"
      themes={["light", "dark"]}
      enableSystem={false}
    >
      <ErrorBoundary>
        <TooltipProvider delayDuration={0}>
          <Suspense fallback={<LoadingScreen />}>
            <MainPage />
          </Suspense>
          <Toaster
            position="bottom-right"
            toastOptions={{ className: "!bg-card !text-card-foreground !border-border" }}
          />
        </TooltipProvider>
      </ErrorBoundary>
    </ThemeProvider>
  );
}
