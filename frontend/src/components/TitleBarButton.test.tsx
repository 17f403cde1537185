import { render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { cn } from "../lib/cn";
import { TitleBarButton } from "./TitleBarButton";

const classesOf = (label: string) => screen.getByRole("button", { name: label }).className.split(/\s+/);

describe("title bar buttons", () => {
  it("the close button's destructive hover replaces the ghost look's hover", () => {
    render(
      <>
        <TitleBarButton label="閉じる" tone="close" onClick={() => {}}>
          x
        </TitleBarButton>
        <TitleBarButton label="最小化" onClick={() => {}}>
          -
        </TitleBarButton>
      </>,
    );
    const close = classesOf("閉じる");
    expect(close).toEqual(expect.arrayContaining(["hover:bg-destructive", "hover:text-white", "rounded-none"]));
    expect(close).not.toContain("hover:bg-muted");
    expect(close).not.toContain("rounded-md");
    expect(classesOf("最小化")).toContain("hover:bg-muted");
  });
});

describe("cn", () => {
  it.each([
    [["hover:bg-muted", "hover:bg-destructive"], "hover:bg-destructive"],
    [["px-4 h-9", "h-10"], "px-4 h-10"],
    [["text-sm", false, null, undefined, "font-bold"], "text-sm font-bold"],
    [["bg-primary", "dark:bg-muted"], "bg-primary dark:bg-muted"],
  ])("%j gives %s", (inputs, expected) => {
    expect(cn(...inputs)).toBe(expected);
  });
});
