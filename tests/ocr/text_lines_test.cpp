#include "ocr/text_lines.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mervane::ocr {
namespace {

// Grey images with "characters" made of filled rectangles: the functions look at ink, not shapes.
struct Rect {
  std::uint32_t x, y, width, height;
};

Image paper(std::uint32_t width, std::uint32_t height) {
  return Image{width, height, 1, std::vector<std::uint8_t>(std::size_t{width} * height, 255)};
}

void fill(Image& image, const Rect& r, std::uint8_t grey = 0) {
  for (std::uint32_t y = r.y; y < r.y + r.height; ++y) {
    for (std::uint32_t x = r.x; x < r.x + r.width; ++x) image.pixels[y * image.width + x] = grey;
  }
}

// Three characters of `height` rows from (x, y): an "E", an "1" (a bare stem) and an "L".
std::vector<Rect> word(std::uint32_t x, std::uint32_t y, std::uint32_t height) {
  const std::uint32_t stroke = std::max<std::uint32_t>(2, height / 8);
  const std::uint32_t glyph = height * 3 / 5;
  const std::uint32_t step = glyph + height / 4;
  return {
      {x, y, stroke, height},                                   // E
      {x, y, glyph, stroke},                                    //
      {x, y + height / 2 - stroke / 2, glyph * 3 / 4, stroke},  //
      {x, y + height - stroke, glyph, stroke},                  //
      {x + step + glyph / 2, y, stroke, height},                // 1
      {x + 2 * step, y, stroke, height},                        // L
      {x + 2 * step, y + height - stroke, glyph, stroke},       //
  };
}

std::uint32_t word_width(std::uint32_t height) {
  return 2 * (height * 3 / 5 + height / 4) + height * 3 / 5;
}

Image draw(std::uint32_t width, std::uint32_t height, const std::vector<Rect>& ink) {
  Image image = paper(width, height);
  for (const Rect& r : ink) fill(image, r);
  return image;
}

std::vector<Rect> operator+(std::vector<Rect> a, const std::vector<Rect>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(ClearRuledLines, WhitensLinesAndKeepsEveryCharacter) {
  struct Case {
    std::string name;
    std::uint32_t width, height;
    std::vector<Rect> text;   // must survive
    std::vector<Rect> lines;  // must be gone
  };
  const std::uint32_t ww = word_width(20);
  const std::vector<Case> cases{
      {"a cell's frame close around the text",
       ww + 16,
       36,
       word(8, 8, 20),
       {{2, 2, ww + 12, 2}, {2, 32, ww + 12, 2}, {2, 2, 2, 32}, {ww + 12, 2, 2, 32}}},
      {"an underline touching the characters", ww + 10, 30, word(5, 4, 20), {{2, 24, ww + 6, 2}}},
      {"a neighbouring cell's edge through the last character",
       ww + 10,
       40,
       word(5, 10, 20),
       {{ww + 2, 0, 2, 40}}},
      {"a cell's sides, short beside a generous rectangle",
       ww + 80,
       90,
       word(40, 35, 20),
       {{30, 28, 2, 34}, {ww + 48, 28, 2, 34}}},
      {"a tight crop whose stems are as tall as the crop", ww + 4, 20, word(2, 0, 20), {}},
      {"text with room around it and no lines", ww + 40, 60, word(20, 20, 20), {}},
  };
  for (const Case& c : cases) {
    const Image original = draw(c.width, c.height, c.text + c.lines);
    const Image cleared = clear_ruled_lines(original);
    // Where a line crosses a character the character loses those pixels: compare with the text
    // drawn over the cleared lines, not with the text alone.
    Image expected = draw(c.width, c.height, c.text);
    for (const Rect& line : c.lines) fill(expected, line, 255);
    std::size_t text_kept = 0;
    std::size_t text_total = 0;
    for (std::size_t i = 0; i < expected.pixels.size(); ++i) {
      if (expected.pixels[i] == 0) {
        ++text_total;
        text_kept += cleared.pixels[i] == 0;
      } else {
        EXPECT_EQ(cleared.pixels[i], 255) << c.name << " at " << i % c.width << ", " << i / c.width;
      }
    }
    // A line's edge may take a row of a character it touches, no more.
    EXPECT_GE(text_kept * 10, text_total * 9) << c.name;
    if (c.lines.empty()) {
      EXPECT_EQ(cleared, original) << c.name;
    }
  }
}

TEST(ClearRuledLines, LeavesImagesWithoutClearInkAlone) {
  const Image blank = paper(50, 20);
  EXPECT_EQ(clear_ruled_lines(blank), blank);
  Image faint = paper(50, 20);
  fill(faint, {0, 10, 50, 2}, 230);  // a faint line: less contrast than any text
  EXPECT_EQ(clear_ruled_lines(faint), faint);
  EXPECT_EQ(clear_ruled_lines(Image{}), Image{});
}

TEST(FindTextLines, FindsTheInkBoxOfEveryLine) {
  struct Case {
    std::string name;
    std::uint32_t width, height;
    std::vector<Rect> ink;
    std::vector<PixelBox> lines;
  };
  const std::uint32_t ww = word_width(20);
  const std::uint32_t small = word_width(8);
  const std::vector<Case> cases{
      {"one line in a generous rectangle", 300, 120, word(100, 50, 20), {{100, 50, ww, 20}}},
      {"a label line above the number",
       120,
       60,
       word(10, 6, 8) + word(10, 24, 20),
       {{10, 6, small, 8}, {10, 24, ww, 20}}},
      {"a second small line under it",
       120,
       60,
       word(10, 6, 20) + word(12, 36, 8),
       {{10, 6, ww, 20}, {12, 36, small, 8}}},
      {"specks of dust far from the text",
       200,
       80,
       word(60, 30, 20) + std::vector<Rect>{{5, 5, 1, 1}, {190, 40, 2, 1}},
       {{60, 30, ww, 20}}},
      {"a word space inside the line",
       200,
       40,
       word(10, 10, 20) + word(20 + ww, 10, 20),
       {{10, 10, 10 + 2 * ww, 20}}},
      {"nothing but paper", 100, 40, {}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(find_text_lines(draw(c.width, c.height, c.ink)), c.lines) << c.name;
  }
}

TEST(TextLineImages, CutsEachLineOutWithAMarginOfAQuarterOfItsHeight) {
  const std::uint32_t ww = word_width(20);
  // A generous rectangle: the number comes back at its own height plus 5 rows on each side.
  const Image wide = draw(400, 140, word(150, 60, 20));
  const auto one = text_line_images(wide);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0], cut_out(wide, {145, 55, ww + 10, 30}));

  // A label just above the number: two lines, neither reaching into the other (the number's
  // margin above stops halfway to the label).
  const Image labelled = draw(120, 60, word(10, 14, 8) + word(10, 26, 20));
  const auto two = text_line_images(labelled);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0], cut_out(labelled, {8, 12, word_width(8) + 4, 12}));
  EXPECT_EQ(two[1], cut_out(labelled, {5, 24, ww + 10, 27}));

  // A clean crop with little room around the number comes back as it is.
  const Image clean = draw(ww + 8, 28, word(4, 4, 20));
  EXPECT_EQ(text_line_images(clean), std::vector<Image>{clean});

  // Paper only: the whole image, to be read (as nothing) as before.
  const Image blank = paper(30, 30);
  EXPECT_EQ(text_line_images(blank), std::vector<Image>{blank});
}

TEST(TextLineImages, KeepsAVeryLongThinLineWithinTheRecognisersWidth) {
  // A 2000 x 40 strip with a 4-row dash: cut to 4 + 2 * 2 rows it would be 250 times as wide as
  // high; it is given rows enough for 80.
  Image strip = paper(2000, 40);
  fill(strip, {0, 18, 1990, 4});
  // Broken up as a row of dashes, so that it is text rather than a ruled line.
  for (std::uint32_t x = 0; x < 1990; x += 6) fill(strip, {x, 18, 2, 4}, 255);
  const auto lines = text_line_images(strip);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_LE(lines[0].width, 80u * lines[0].height);
}

TEST(LinesToRead, TallestFirstLinesOfOneHeightTopToBottom) {
  const Image labelled = draw(120, 60, word(10, 14, 8) + word(10, 26, 20));
  const auto top_to_bottom = text_line_images(labelled);
  ASSERT_EQ(top_to_bottom.size(), 2u);
  EXPECT_EQ(lines_to_read(labelled), (std::vector<Image>{top_to_bottom[1], top_to_bottom[0]}));

  const Image alike = draw(120, 90, word(10, 10, 12) + word(60, 40, 12) + word(30, 70, 12));
  EXPECT_EQ(lines_to_read(alike), text_line_images(alike));
}

TEST(ChooseLineReading, PrefersAReadingTheRulesKnowThenTheMostConfident) {
  const ReadingFits numbers = [](std::string_view text) { return text.starts_with("KX-"); };
  struct Case {
    std::string name;
    std::vector<Recognition> readings;
    ReadingFits fits;
    Recognition chosen;
  };
  const std::vector<Case> cases{
      {"the number under a more confident label",
       {{"DWG NO.", 0.99f}, {"KX-7731", 0.80f}},
       numbers,
       {"KX-7731", 0.80f}},
      {"two fitting readings: the more confident",
       {{"KX-7731", 0.70f}, {"KX-7781", 0.90f}},
       numbers,
       {"KX-7781", 0.90f}},
      {"none fits: the most confident",
       {{"SCALE 1:100", 0.95f}, {"X7731", 0.60f}},
       numbers,
       {"SCALE 1:100", 0.95f}},
      {"no rules: the most confident",
       {{"REV 2", 0.70f}, {"KX-7731", 0.90f}},
       {},
       {"KX-7731", 0.90f}},
      {"a tie: the first", {{"A", 0.5f}, {"B", 0.5f}}, {}, {"A", 0.5f}},
      {"no lines", {}, numbers, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(choose_line_reading(c.readings, c.fits), c.chosen) << c.name;
  }
}

}  // namespace
}  // namespace mervane::ocr
