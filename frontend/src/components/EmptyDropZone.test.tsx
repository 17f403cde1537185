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

  it("offers no manual link in a build that names no web site", () => {
    render(<EmptyDropZone onOpenFile={() => {}} />);
    expect(screen.getByText("PDFファイルをドラッグ＆ドロップ")).toBeTruthy();
    expect(screen.queryByRole("button", { name: "使い方・マニュアルを見る" })).toBeNull();
  });
});
