// The reading-accuracy evaluation set: drawing-number crops as the page cuts them out of title
// blocks, rendered here from fonts that Debian packages, in the situations that make reading hard
// (small text, frame lines, a page turned upside down, a scanned look, a second line of text).
// The set is generated the same way on every run, so rates from different runs compare.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "config/records.hpp"

namespace mervane::ocr::eval {

// What makes one crop hard; a crop may be several of these at once.
enum Category : unsigned {
  kSmall = 1u << 0,     // text at most 20 pixels high
  kFramed = 1u << 1,    // title-block frame lines around the text
  kTurned = 1u << 2,    // the page was turned by 180 degrees
  kNoisy = 1u << 3,     // scanner noise and blur
  kTwoLines = 1u << 4,  // a second, smaller line of text under the number
  kWide = 1u << 5,      // a rectangle drawn generously: wide empty paper around the number
};

inline constexpr unsigned kCategoryCount = 6;
const char* category_name(unsigned index);

struct EvalCrop {
  std::string expected;  // the drawing number as drawn
  std::string font;      // font family it was drawn in
  int text_height = 0;   // pixel size of the font
  unsigned categories = 0;
  std::vector<std::uint8_t> png;
};

// The sort rules of the disciplines the set's numbers belong to; every number matches one.
std::vector<config::SortRule> eval_rules();

// One crop drawn to order, as a test's fixture: `text` in DejaVu Sans at `text_height` pixels with
// `margin_x` and `margin_y` pixels of paper between its ink and the crop's edges.
struct CropDrawing {
  std::string text;
  int text_height = 32;
  int margin_x = 12;
  int margin_y = 8;
  int frame_inset = -1;  // a cell's frame this many pixels inside the edges; none when negative
  std::string label;     // a small line above the number ("DWG NO."), inside the margin above
};
std::vector<std::uint8_t> draw_crop(const CropDrawing& drawing);

// `count` crops; crop i is the same in every call. Fails (throws std::runtime_error) when a font
// family is not installed, since a silent fallback font would measure something else.
std::vector<EvalCrop> make_eval_set(std::size_t count);

}  // namespace mervane::ocr::eval
