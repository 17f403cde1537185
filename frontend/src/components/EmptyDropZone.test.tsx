import { fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { EmptyDropZone } from "./EmptyDropZone";

afterEach(() => vi.restoreAllMocks());

const zone = () => screen.getByRole("button", { name: /PDFファイルをドラッグ＆ドロップ/ });
const dropFiles = (...names: string[]) =>
  fireEvent.drop(zone(), { dataTransfer: { files: names.map((name) => new File(["%PDF"], name)) } });

describe("EmptyDropZone", () => {
  it("a click opens the file dialog", () => {
    const onOpenFile = vi.fn();
    render(<EmptyDropZone onOpenFile={onOpenFile} />);
    fireEvent.click(zone());
    expect(onOpenFile).toHaveBeenCalledOnce();
  });

  it.each<[string[], number]>([
    [["Set.PDF"], 1],
    [["notes.txt", "set.pdf"], 0], // only the first dropped file counts
    [[], 0],
  ])("a drop of %j opens the dialog %i times", (names, times) => {
    const onOpenFile = vi.fn();
    render(<EmptyDropZone onOpenFile={onOpenFile} />);
    dropFiles(...names);
    expect(onOpenFile).toHaveBeenCalledTimes(times);
  });

  it("is highlighted while something is dragged over it, also over its children", () => {
    render(<EmptyDropZone onOpenFile={() => {}} />);
    fireEvent.dragEnter(zone());
    fireEvent.dragEnter(screen.getByText("または クリックしてファイルを選択"));
    fireEvent.dragLeave(zone());
    expect(zone().dataset.dragOver).toBe("true");
    fireEvent.dragLeave(screen.getByText("または クリックしてファイルを選択"));
    expect(zone().dataset.dragOver).toBeUndefined();
  });

  it("the manual link goes through the shell's open operation", () => {
    const fetch = vi.spyOn(globalThis, "fetch").mockResolvedValue(new Response("null"));
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    render(<EmptyDropZone onOpenFile={() => {}} />);
    fireEvent.click(screen.getByRole("button", { name: "使い方・マニュアルを見る" }));
    // This build names no web site: nothing is opened, and the console says why.
    expect(fetch).not.toHaveBeenCalled();
    expect(warn).toHaveBeenCalledWith("[EmptyDropZone] this build names no web site");
  });
});
