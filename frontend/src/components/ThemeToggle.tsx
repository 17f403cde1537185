// Switches between the dark and the light theme; the theme library stores the choice.
import { Moon, Sun } from "lucide-react";
import { useTheme } from "next-themes";
import { TitleBarButton } from "./TitleBarButton";

export function ThemeToggle() {
  const { resolvedTheme, setTheme } = useTheme();
  const dark = resolvedTheme === "dark";
  return (
    <TitleBarButton
      tooltip={dark ? "ライトモード" : "ダークモード"}
      label={dark ? "ライトモードに切替" : "ダークモードに切替"}
      onClick={() => setTheme(dark ? "light" : "dark")}
    >
      {dark ? <Sun /> : <Moon />}
    </TitleBarButton>
  );
}
