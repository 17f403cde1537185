// The window has no system frame: this row is its title bar, drag region and window buttons.
import { ArrowLeft, Info, Minus, Settings, Square, X } from "lucide-react";
import { useState, type MouseEvent } from "react";
import { closeWindow, internalToggleMaximize, minimizeWindow, startDragging, toggleMaximizeWindow } from "../lib/shell";
import { AboutDialog } from "./AboutDialog";
import { ThemeToggle } from "./ThemeToggle";
import { TitleBarButton } from "./TitleBarButton";

interface TitleBarProps {
  isSettingsOpen: boolean;
  onToggleSettings?: () => void;
}

const logFailure = (what: string) => (error: unknown) => console.error(`[TitleBar] ${what}`, error);

/** Presses on the drag region move the window; a double click toggles maximisation. */
function onDragRegionMouseDown(event: MouseEvent<HTMLElement>) {
  if (event.button !== 0 || event.target !== event.currentTarget) return;
  if (event.detail === 2) {
    internalToggleMaximize().catch(logFailure("maximize"));
  } else {
    startDragging().catch(logFailure("drag"));
  }
}

export function TitleBar({ isSettingsOpen, onToggleSettings }: TitleBarProps) {
  const [isAboutOpen, setIsAboutOpen] = useState(false);
  return (
    <header
      data-drag-region
      onMouseDown={onDragRegionMouseDown}
      className="relative z-[60] flex h-10 w-full shrink-0 items-center justify-between border-b border-border bg-background select-none"
    >
      <div data-drag-region onMouseDown={onDragRegionMouseDown} className="flex h-full flex-1 items-center gap-2 px-4">
        <span className="pointer-events-none text-sm font-semibold">Mervane</span>
        <span className="pointer-events-none rounded bg-primary px-1.5 py-0.5 text-[10px] font-bold text-primary-foreground uppercase">
          Beta
        </span>
      </div>
      <div className="flex h-full items-center">
        {onToggleSettings && (
          <TitleBarButton
            label={isSettingsOpen ? "設定を閉じる" : "設定"}
            tooltip={isSettingsOpen ? "設定を閉じる" : "設定"}
            onClick={onToggleSettings}
          >
            {isSettingsOpen ? <ArrowLeft /> : <Settings />}
          </TitleBarButton>
        )}
        <TitleBarButton label="このアプリについて" tooltip="このアプリについて" onClick={() => setIsAboutOpen(true)}>
          <Info />
        </TitleBarButton>
        <ThemeToggle />
        <TitleBarButton label="ウィンドウを最小化" onClick={() => minimizeWindow().catch(logFailure("minimize"))}>
          <Minus />
        </TitleBarButton>
        <TitleBarButton label="ウィンドウを最大化" onClick={() => toggleMaximizeWindow().catch(logFailure("maximize"))}>
          <Square className="!size-3.5" />
        </TitleBarButton>
        <TitleBarButton
          label="ウィンドウを閉じる"
          tone="close"
          onClick={() => closeWindow().catch(logFailure("close"))}
        >
          <X />
        </TitleBarButton>
      </div>
      <AboutDialog isOpen={isAboutOpen} onClose={() => setIsAboutOpen(false)} />
    </header>
  );
}
