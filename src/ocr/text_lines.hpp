// Finding the text in an OCR rectangle before it is prepared for the recogniser. The recogniser
// reads one line at the full height of its input, so whatever else the rectangle holds shrinks
// the number: a title-block cell's ruled lines touch its first or last character, a label line
// shares the rows with it, and a rectangle drawn with room to spare leaves it a few rows high.
// These functions clear the ruled lines, split the ink into lines and cut each line out.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "ocr/ctc_decode.hpp"
#include "ocr/image.hpp"

namespace mervane::ocr {

// A rectangle of pixels: columns x .. x + width - 1, rows y .. y + height - 1.
struct PixelBox {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  bool operator==(const PixelBox&) const = default;
};

// The same image with its ruled lines painted over in the paper's grey: rows whose ink runs
// unbroken along most of the width (a cell's top or bottom edge, an underline), and columns whose
// ink runs along most of the height and reaches beyond the rest of the ink both above and below
// (a cell's side, a neighbouring cell's edge; a character's stem ends where the line of text
// does). An image without clear ink, or without such lines, comes back unchanged.
Image clear_ruled_lines(const Image& image);

// The ink boxes of the lines of text, top to bottom: ink rows that empty rows separate form a line;
// specks and lines far lower than the tallest (under a quarter of its height) are dropped. Empty
// for an image without clear ink.
std::vector<PixelBox> find_text_lines(const Image& image);

// The part of `image` inside `box`, which must lie within the image; the whole image, unchanged,
// when the box covers it.
Image cut_out(const Image& image, const PixelBox& box);

// What the recogniser should read, each a single line: the ruled lines cleared and every text line
// cut out with a margin of a quarter of its height (never reaching into its neighbours, and
// made taller where a line would be more than 80 times as wide as high), at most three lines,
// top to bottom. An image without any ink to find comes back whole, as the only line.
std::vector<Image> text_line_images(const Image& image);

// text_line_images in the order they are read: the tallest first, as it is most often the number
// (reading stops at the first that fits the user's rules); lines of one height top to bottom.
std::vector<Image> lines_to_read(const Image& image);

// Whether a reading is a drawing number the user's sort rules know.
using ReadingFits = std::function<bool(std::string_view text)>;

// The reading of a rectangle from the readings of its lines: the most confident of those that
// `fits` accepts, else (also when `fits` is empty) the most confident of all; the first wins a
// tie. The empty reading when there are none.
Recognition choose_line_reading(std::span<const Recognition> readings, const ReadingFits& fits);

}  // namespace mervane::ocr
