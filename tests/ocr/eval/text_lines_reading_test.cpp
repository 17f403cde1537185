// The engine reading numbers where users draw the OCR rectangle: around a title-block cell, with
// its label line, or with room to spare. Each fixture is drawn here, one situation at a time.
#include <gtest/gtest.h>

#include "common/base64.hpp"
#include "eval_set.hpp"
#include "ocr/image.hpp"
#include "ocr/ocr_engine.hpp"
#include "ocr/text_lines.hpp"
#include "sort/rule_match.hpp"

namespace mervane::ocr::eval {
namespace {

TEST(ReadingTheTextInARectangle, ReadsTheNumberWhateverElseTheRectangleHolds) {
  const std::vector<config::SortRule> rules{
      {.prefix = "KX",
       .sub = std::nullopt,
       .suffix_filter = std::nullopt,
       .label = "",
       .pattern = "@@-####"},
      {.prefix = "IB",
       .sub = std::nullopt,
       .suffix_filter = std::nullopt,
       .label = "",
       .pattern = "@@-####"},
      {.prefix = "L",
       .sub = std::nullopt,
       .suffix_filter = std::nullopt,
       .label = "",
       .pattern = "@-##"},
  };
  const ReadingFits fits = [&](std::string_view text) {
    return sort::match_rule(text, rules).matched;
  };
  struct Case {
    std::string name;
    CropDrawing drawing;
  };
  // Read as whole rectangles, the label line made the number "B-5518", the generous rectangle
  // gave nothing and the framed, labelled cell in it "3"; the close frames guard the first and
  // last characters' stems, which a line a hole's width away must not take with it.
  const std::vector<Case> cases{
      {"a cell's frame a few pixels from the first and last character",
       {.text = "KX-7731",
        .text_height = 32,
        .margin_x = 5,
        .margin_y = 5,
        .frame_inset = 2,
        .label = ""}},
      {"a cell's frame two pixels from the characters",
       {.text = "KX-7731",
        .text_height = 24,
        .margin_x = 4,
        .margin_y = 4,
        .frame_inset = 1,
        .label = ""}},
      {"a small number in its cell",
       {.text = "L-14",
        .text_height = 16,
        .margin_x = 4,
        .margin_y = 4,
        .frame_inset = 1,
        .label = ""}},
      {"a label line above the number",
       {.text = "IB-5518",
        .text_height = 32,
        .margin_x = 10,
        .margin_y = 24,
        .frame_inset = -1,
        .label = "DWG NO."}},
      {"a generously drawn rectangle",
       {.text = "L-14",
        .text_height = 24,
        .margin_x = 150,
        .margin_y = 60,
        .frame_inset = -1,
        .label = ""}},
      {"a generous rectangle around a framed, labelled cell",
       {.text = "KX-7731",
        .text_height = 28,
        .margin_x = 90,
        .margin_y = 50,
        .frame_inset = 30,
        .label = "DWG NO."}},
  };
  for (const Case& c : cases) {
    const auto read = ocr_recognize(Resources{}, common::encode_base64(draw_crop(c.drawing)), fits);
    ASSERT_TRUE(read.has_value()) << c.name << ": " << read.error();
    EXPECT_EQ(read->text, c.drawing.text) << c.name;
  }
}

TEST(ReadingTheTextInARectangle, LeavesACleanTightCropAsItIs) {
  auto image = decode_image(draw_crop({.text = "A-101",
                                       .text_height = 32,
                                       .margin_x = 3,
                                       .margin_y = 3,
                                       .frame_inset = -1,
                                       .label = ""}));
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(text_line_images(*image), std::vector<Image>{*image});
}

}  // namespace
}  // namespace mervane::ocr::eval
