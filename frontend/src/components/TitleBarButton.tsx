// A 40 × 40 button of the title bar, with its tooltip below when it has one.
import { cva, type VariantProps } from "class-variance-authority";
import type { ReactNode } from "react";
import { cn } from "../lib/cn";
import { buttonVariants } from "./ui/Button";
import { Tooltip } from "./ui/Tooltip";

const titleBarButtonVariants = cva("rounded-none", {
  variants: {
    // The close button turns to the destructive colour on hover, in both themes.
    tone: { default: "", close: "hover:bg-destructive hover:text-white" },
  },
  defaultVariants: { tone: "default" },
});

interface TitleBarButtonProps extends VariantProps<typeof titleBarButtonVariants> {
  label: string;
  tooltip?: string;
  className?: string;
  onClick: () => void;
  children: ReactNode;
}

export function TitleBarButton({ label, tooltip, tone, className, onClick, children }: TitleBarButtonProps) {
  const button = (
    <button
      type="button"
      className={cn(buttonVariants({ variant: "ghost", size: "icon" }), titleBarButtonVariants({ tone }), className)}
      aria-label={label}
      onClick={onClick}
    >
      {children}
    </button>
  );
  return tooltip ? <Tooltip text={tooltip}>{button}</Tooltip> : button;
}
