// A 40 × 40 button of the title bar, with its tooltip below when it has one.
import type { ReactNode } from "react";
import { cn } from "../lib/cn";
import { Button } from "./ui/Button";
import { Tooltip } from "./ui/Tooltip";

interface TitleBarButtonProps {
  label: string;
  tooltip?: string;
  className?: string;
  onClick: () => void;
  children: ReactNode;
}

export function TitleBarButton({ label, tooltip, className, onClick, children }: TitleBarButtonProps) {
  const button = (
    <Button variant="ghost" size="icon" className={cn("rounded-none", className)} aria-label={label} onClick={onClick}>
      {children}
    </Button>
  );
  return tooltip ? <Tooltip text={tooltip}>{button}</Tooltip> : button;
}
