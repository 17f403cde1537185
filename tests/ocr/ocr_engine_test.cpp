#include "ocr/ocr_engine.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <bit>
#include <thread>
#include <vector>

#include "log/log_capture.hpp"
#include "ocr/image.hpp"
#include "ocr_test_support.hpp"

namespace mervane::ocr {
namespace {

using testing::fixture_base64;

// The executable's folder holds resources/paddleocr/, as in the shipped application.
const Resources resources;

TEST(OcrRecognize, ReadsRenderedDrawingNumbersExactly) {
  const std::pair<const char*, const char*> cases[] = {
      {"ab_1234.png", "AB-1234"},
      {"e_01_002.png", "E-01-002"},
      {"kx_7731_b.png", "KX 7731-B"},
      {"ab_1234_upside_down.png", "AB-1234"},  // turned back by the classifier
      {"m_303_osifont.png", "M-303"},  // upright, though the classifier takes it for upside down
      {"wide.png", "AB-1234-E-01-002-KX-7731-B-P1-0042-REV-3"},  // 920 x 73: a 604-column tensor
  };
  for (const auto& [file, text] : cases) {
    auto result = ocr_recognize(resources, fixture_base64(file));
    ASSERT_TRUE(result) << file << ": " << result.error();
    EXPECT_EQ(result->text, text) << file;
    EXPECT_GT(result->confidence, 0.5f) << file;
    EXPECT_LE(result->confidence, 1.0f) << file;
  }
}

TEST(OcrRecognize, ReadsATurnedNumberThatTheClassifierKeepsUpright) {
  // The classifier gives the long strip turned by 180 degrees an upside-down score of about 0.46,
  // so it is read as it came first ("-00-2-1-1--200-0--1" at about 0.34); a reading that weak is
  // tried turned as well, and the turned reading wins.
  auto image = decode_image(testing::read_bytes(testing::fixture("wide.png")));
  ASSERT_TRUE(image) << image.error();
  auto result =
      ocr_recognize(resources, common::encode_base64(testing::png_of(rotate_180(*image))));
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->text, "AB-1234-E-01-002-KX-7731-B-P1-0042-REV-3");
  EXPECT_GT(result->confidence, 0.9f);
}

TEST(OcrRecognize, ABlankNarrowCropGivesTheEmptyText) {
  // 20 x 100 is recognised at the minimum width of 32 columns.
  auto result = ocr_recognize(resources, fixture_base64("narrow_20x100.png"));
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(*result, Recognition{});
}

TEST(OcrRecognize, BadInputGivesTheUserFacingErrors) {
  using ::testing::StartsWith;
  const auto png = fixture_base64("ab_1234.png");
  EXPECT_THAT(ocr_recognize(resources, "data:image/png;base64," + png).error(),
              StartsWith("Base64デコードに失敗: "));
  EXPECT_THAT(ocr_recognize(resources, png.substr(0, 76) + "\n" + png.substr(76)).error(),
              StartsWith("Base64デコードに失敗: "));
  auto unpadded = png;
  while (unpadded.back() == '=') unpadded.pop_back();
  if (unpadded.size() != png.size()) {
    EXPECT_THAT(ocr_recognize(resources, unpadded).error(), StartsWith("Base64デコードに失敗: "));
  }
  EXPECT_THAT(ocr_recognize(resources, fixture_base64("not_an_image.png")).error(),
              StartsWith("画像ロード失敗: "));
}

TEST(OcrRecognize, RefusesImagesBeyondItsBounds) {
  using common::encode_base64;
  const std::string too_wide = "REC Tensor作成エラー: recognition width ";
  const struct {
    const char* name;
    std::vector<std::uint8_t> png;
    std::string error;  // empty: recognised (as the empty text)
  } cases[] = {
      {"a strip 60 times as wide as high", testing::grey_png(2880, 48), ""},
      {"one column more", testing::grey_png(4097, 48),
       too_wide + "4097 of a 4097 x 48 image exceeds 4096 columns"},
      // 138 bytes that asked for a tensor of 960000 columns and over 12 GB.
      {"20000 x 1", testing::grey_png(20000, 1),
       too_wide + "960000 of a 20000 x 1 image exceeds 4096 columns"},
      {"13000 x 13000 declared", testing::declared_png(13000, 13000),
       "画像ロード失敗: image dimensions are too large to decode (more than 40000000 pixels)"},
  };
  for (const auto& c : cases) {
    auto result = ocr_recognize(resources, encode_base64(c.png));
    if (c.error.empty()) {
      EXPECT_TRUE(result) << c.name << ": " << result.error();
    } else {
      EXPECT_EQ(result ? "" : result.error(), c.error) << c.name;
    }
  }
}

// The "AB-1234" fixture at the top left of a strip `width` pixels wide, with a row of dashes
// `dash_height` rows high from row `dash_top` across the strip: a line of text too long for the
// recogniser however tall it is cut (the strip is only `height` rows high).
Image number_over_dashes(std::uint32_t width, std::uint32_t height, std::uint32_t dash_top,
                         std::uint32_t dash_height) {
  auto number = decode_image(testing::read_bytes(testing::fixture("ab_1234.png")));
  EXPECT_TRUE(number && number->channels == 3);
  Image strip{width, height, 3, std::vector<std::uint8_t>(std::size_t{width} * height * 3, 255)};
  for (std::uint32_t y = 0; y < number->height; ++y) {
    std::copy_n(&number->pixels[std::size_t{y} * number->width * 3], number->width * 3,
                &strip.pixels[std::size_t{y} * width * 3]);
  }
  for (std::uint32_t y = dash_top; y < dash_top + dash_height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      if (x % 6 < 4) std::fill_n(&strip.pixels[(std::size_t{y} * width + x) * 3], 3, 0);
    }
  }
  return strip;
}

TEST(OcrRecognize, ALineTooLongToReadIsLeftOutAndTheOthersAreStillRead) {
  // The dashes are cut out at the strip's full height, 100 rows (at 80 times as wide as high they
  // would need 125), and still need 4800 columns; as the tallest line they come first.
  const Image strip = number_over_dashes(10000, 100, 80, 12);
  const std::string png = common::encode_base64(testing::png_of(strip));
  const ReadingFits numbers = [](std::string_view text) { return text == "AB-1234"; };
  const struct {
    const char* name;
    ReadingFits fits;
  } cases[] = {{"the number fits a rule", numbers}, {"no rules", {}}};
  for (const auto& c : cases) {
    log::Capture capture;
    auto result = ocr_recognize(resources, png, c.fits);
    ASSERT_TRUE(result) << c.name << ": " << result.error();
    EXPECT_EQ(result->text, "AB-1234") << c.name;
    EXPECT_THAT(capture.records(),
                ::testing::ElementsAre(
                    "[app_lib::ocr][WARN] 行をスキップ: REC Tensor作成エラー: recognition width "
                    "4800 of a 10000 x 100 image exceeds 4096 columns"))
        << c.name;
  }
}

TEST(OcrBatchItem, TurnsAnErrorIntoAWarningAndAnEmptyResult) {
  log::Capture capture;
  EXPECT_EQ(ocr_batch_item(resources, fixture_base64("not_an_image.png")), Recognition{});
  const auto records = capture.records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_THAT(records[0], ::testing::StartsWith(
                              "[app_lib::ocr][WARN] OCRバッチ処理で個別エラー: 画像ロード失敗: "));
  EXPECT_EQ(ocr_batch_item(resources, fixture_base64("kx_7731_b.png")).text, "KX 7731-B");
}

TEST(OcrBatchItem, ConcurrentFirstCallsOnTheWorkerPoolAllRead) {
  // On a fresh process every worker races to create the sessions and the dictionary.
  const std::vector<std::pair<std::string, std::string>> images = {
      {fixture_base64("ab_1234.png"), "AB-1234"},
      {fixture_base64("e_01_002.png"), "E-01-002"},
      {fixture_base64("kx_7731_b.png"), "KX 7731-B"},
      {fixture_base64("ab_1234_upside_down.png"), "AB-1234"}};
  std::vector<Recognition> results(16);
  tbb::parallel_for(std::size_t{0}, results.size(), [&](std::size_t i) {
    results[i] = ocr_batch_item(resources, images[i % images.size()].first);
  });
  for (std::size_t i = 0; i < results.size(); ++i) {
    EXPECT_EQ(results[i].text, images[i % images.size()].second) << i;
  }
}

TEST(CheckOcrModels, FindsBothShippedModels) {
  EXPECT_TRUE(check_ocr_models(resources));
}

TEST(RecognitionWidth, FollowsTheAspectRatioInSinglePrecision) {
  const struct {
    std::uint32_t w, h, expected;
  } cases[] = {
      {200, 50, 192}, {100, 100, 48},  {20, 100, 32},
      {95, 19, 239},  // 239.99998 in floats
      {31, 48, 32},   {32, 48, 32},    {33, 48, 33},
      {1, 1, 48},     {700, 130, 258}, {4000000000u, 1, 4294967295u},  // saturates
  };
  for (const auto& c : cases) {
    EXPECT_EQ(recognition_width(c.w, c.h), c.expected) << c.w << " x " << c.h;
  }
}

TEST(IsUpsideDown, NeedsMoreThanPointNineInSinglePrecision) {
  const float nine = 0.9f;
  const float above = std::nextafter(nine, 1.0f);  // 0.90000004
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(is_upside_down(std::vector<float>{0.1f, nine}, 2));
  EXPECT_TRUE(is_upside_down(std::vector<float>{0.1f, above}, 2));
  EXPECT_TRUE(is_upside_down(std::vector<float>{0.0f, 0.9000001f}, 2));
  EXPECT_FALSE(is_upside_down(std::vector<float>{0.0f, nan}, 2));
  EXPECT_FALSE(is_upside_down(std::vector<float>{0.0f, 1.0f}, 1));  // one dimension
  EXPECT_FALSE(is_upside_down(std::vector<float>{1.0f}, 2));        // one value
}

}  // namespace
}  // namespace mervane::ocr
