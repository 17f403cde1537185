// The page's right-click menu: groups of items separated by lines, opened at the pointer and kept
// inside the window. A press outside, Escape or a chosen item closes it.
import { useEffect, useEffectEvent, useRef, type ComponentType } from "react";
import { placeContextMenu } from "../lib/contextMenuPlacement";
import { cn } from "../lib/cn";

export interface ContextMenuItem {
  label: string;
  icon: ComponentType<{ className?: string }>;
  shortcut?: string;
  onClick: () => void;
  disabled?: boolean;
  destructive?: boolean;
}

interface ContextMenuProps {
  isOpen: boolean;
  x: number;
  y: number;
  onClose: () => void;
  groups: ContextMenuItem[][];
}

export function ContextMenu({ isOpen, x, y, onClose, groups }: ContextMenuProps) {
  const menuRef = useRef<HTMLDivElement>(null);
  const close = useEffectEvent(() => onClose());

  useEffect(() => {
    if (!isOpen) return;
    const onPointerDown = (event: MouseEvent) => {
      if (!menuRef.current?.contains(event.target as Node)) close();
    };
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key === "Escape") close();
    };
    // One tick later, so the press that opened the menu does not close it again.
    const timer = window.setTimeout(() => document.addEventListener("mousedown", onPointerDown), 0);
    window.addEventListener("keydown", onKeyDown);
    return () => {
      window.clearTimeout(timer);
      document.removeEventListener("mousedown", onPointerDown);
      window.removeEventListener("keydown", onKeyDown);
    };
  }, [isOpen]);

  if (!isOpen) return null;
  const { left, top } = placeContextMenu(x, y, window.innerWidth, window.innerHeight);
  return (
    <div
      ref={menuRef}
      role="menu"
      className="fixed z-[100] min-w-[220px] rounded-md border border-border bg-card p-1 text-card-foreground shadow-lg"
      style={{ left, top }}
      onContextMenu={(event) => event.preventDefault()}
    >
      {groups.map((group, index) => (
        <div key={index} role="group" className={cn(index > 0 && "mt-1 border-t border-border pt-1")}>
          {group.map((item) => (
            <button
              key={item.label}
              type="button"
              role="menuitem"
              disabled={item.disabled}
              className={cn(
                "flex w-full items-center gap-2 rounded-sm px-2 py-1.5 text-left text-sm hover:bg-muted",
                "disabled:pointer-events-none disabled:opacity-40",
                item.destructive && "text-destructive",
              )}
              onClick={() => {
                item.onClick();
                onClose();
              }}
            >
              <item.icon className="size-4 shrink-0" />
              <span className="flex-1">{item.label}</span>
              {item.shortcut && <span className="ml-4 font-mono text-xs text-muted-foreground">{item.shortcut}</span>}
            </button>
          ))}
        </div>
      ))}
    </div>
  );
}
