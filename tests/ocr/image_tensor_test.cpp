/*
 * Follows a crop from encoded bytes to the recogniser's input. decode_image yields interleaved
 * 8-bit samples with their channel count, resize_triangle scales them, and
 * preprocess_for_recognition turns them into three separate colour planes of floats, 48 rows high.
 * rotate_180 works on the same interleaved layout. The tensor and resize tests build their images
 * in memory, while the decoding tests read fixture files or PNG headers made on the spot.
 */
#include "ocr/image_tensor.hpp"

#include <gtest/gtest.h>

#include "ocr/image.hpp"
#include "ocr_test_support.hpp"

namespace mervane::ocr {
namespace {

constexpr std::array<float, 3> kHalf{0.5f, 0.5f, 0.5f};

// The length of `pixel` sets the channel count: three values make a colour image, and two make
// grey with alpha.
Image solid(std::uint32_t w, std::uint32_t h, std::vector<std::uint8_t> pixel) {
  Image image{w, h, static_cast<std::uint32_t>(pixel.size()), {}};
  for (std::size_t i = 0; i < std::size_t{w} * h; ++i) {
    image.pixels.insert(image.pixels.end(), pixel.begin(), pixel.end());
  }
  return image;
}

TEST(PreprocessForRecognition, MapsEachChannelToMinusOneToOne) {
  // The 4 by 2 source must fill the whole 32 by 48 plane, since the loop below accepts no padding.
  // A sample of 255 becomes (1 - 0.5) / 0.5 = 1, and 0 becomes -1.
  const auto tensor = preprocess_for_recognition(solid(4, 2, {255, 0, 0}), 32, kHalf, kHalf);
  ASSERT_EQ(tensor.size(), 3u * 48 * 32);
  const std::size_t plane = 48 * 32;
  for (std::size_t i = 0; i < plane; ++i) {
    ASSERT_EQ(tensor[i], 1.0f) << i;
    ASSERT_EQ(tensor[plane + i], -1.0f) << i;
    ASSERT_EQ(tensor[2 * plane + i], -1.0f) << i;
  }
}

TEST(PreprocessForRecognition, DropsAlphaAndSpreadsGrey) {
  // A transparent pixel keeps its colour: alpha is dropped, never composited.
  const auto rgba = preprocess_for_recognition(solid(5, 48, {0, 255, 51, 0}), 5, kHalf, kHalf);
  EXPECT_EQ(rgba[0], -1.0f);
  EXPECT_EQ(rgba[5 * 48], 1.0f);
  // Each plane holds 5 * 48 = 240 values, so indices 0, 240 and 480 are the three colours of the
  // first pixel. Here 51 / 255 = 0.2 gives -0.6.
  EXPECT_FLOAT_EQ(rgba[2 * 5 * 48], (51.0f / 255.0f - 0.5f) / 0.5f);
  const auto grey = preprocess_for_recognition(solid(5, 48, {255, 0}), 5, kHalf, kHalf);
  for (std::size_t c = 0; c < 3; ++c) EXPECT_EQ(grey[c * 5 * 48], 1.0f);
}

TEST(ResizeTriangle, KeepsAnImageOfTheTargetSizeUnchanged) {
  Image image{3, 48, 1, {}};
  // The cast wraps modulo 256 (i = 7 gives 259, stored as 3), so neighbouring samples differ and a
  // slight blur or shift would show.
  for (std::size_t i = 0; i < 3 * 48; ++i)
    image.pixels.push_back(static_cast<std::uint8_t>(i * 37));
  EXPECT_EQ(resize_triangle(image, 3, 48), image);
}

TEST(ResizeTriangle, AveragesAcrossTheWholeReductionWindow) {
  // Alternating black and white columns shrunk eightfold: every output sample sees both and lands
  // near mid-grey. Sampling without a widened support would give pure black or white.
  Image stripes{64, 1, 1, {}};
  for (std::size_t x = 0; x < 64; ++x) stripes.pixels.push_back(x % 2 ? 255 : 0);
  const Image small = resize_triangle(stripes, 8, 1);
  for (std::uint8_t v : small.pixels) {
    // Eight source columns fall to each output sample, with a mean of 127.5. The tolerance leaves
    // room for the uneven weights of the triangle and for windows cut off at the borders.
    EXPECT_NEAR(v, 128, 20);
  }
}

TEST(ResizeTriangle, KeepsASolidColourWhenGrowingOrShrinking) {
  // The three sizes grow both sides, shrink both, and widen while lowering. Filter weights that
  // did not sum to one would shift the colour, first of all at the edges.
  for (auto [w, h] : {std::pair{1u, 1u}, {700u, 130u}, {20u, 100u}}) {
    const Image out = resize_triangle(solid(w, h, {10, 200, 90}), 259, 48);
    ASSERT_EQ(out.pixels.size(), 259u * 48 * 3);
    for (std::size_t i = 0; i < out.pixels.size(); i += 3) {
      ASSERT_EQ(out.pixels[i], 10);
      ASSERT_EQ(out.pixels[i + 1], 200);
      ASSERT_EQ(out.pixels[i + 2], 90);
    }
  }
}

TEST(DecodeImage, ReadsPngWithItsChannelLayout) {
  auto rgb = decode_image(testing::read_bytes(testing::fixture("ab_1234.png")));
  ASSERT_TRUE(rgb) << rgb.error();
  EXPECT_EQ(rgb->width, 201u);
  EXPECT_EQ(rgb->height, 73u);
  EXPECT_EQ(rgb->channels, 3u);
  auto grey = decode_image(testing::read_bytes(testing::fixture("narrow_20x100.png")));
  ASSERT_TRUE(grey) << grey.error();
  EXPECT_EQ(grey->channels, 1u);
  EXPECT_EQ(grey->pixels, std::vector<std::uint8_t>(20 * 100, 255));
}

TEST(DecodeImage, KeepsTheStoredSampleValues) {
  // 16-bit samples are only narrowed to 8 bits, and a gamma chunk changes no value: the models
  // were trained on the samples as stored, not on a gamma-corrected rendering of them.
  const struct {
    const char* file;
    std::uint32_t channels;
    std::vector<std::uint8_t> first_pixel;
  } cases[] = {
      {"grey16.png", 1, {128}},
      {"grey_alpha16.png", 2, {128, 128}},
      {"gamma_linear.png", 1, {128}},
  };
  for (const auto& c : cases) {
    auto image = decode_image(testing::read_bytes(testing::fixture(c.file)));
    ASSERT_TRUE(image) << c.file << ": " << image.error();
    ASSERT_EQ(image->channels, c.channels) << c.file;
    EXPECT_EQ(std::vector<std::uint8_t>(image->pixels.begin(), image->pixels.begin() + c.channels),
              c.first_pixel)
        << c.file;
  }
}

TEST(DecodeImage, RejectsBytesThatAreNoImage) {
  for (const auto& bytes :
       {std::vector<std::uint8_t>{}, testing::read_bytes(testing::fixture("not_an_image.png")),
        // a PNG cut short after its header
        [] {
          auto b = testing::read_bytes(testing::fixture("ab_1234.png"));
          // 60 bytes keep the 8-byte signature and the whole 25-byte header chunk, so the size is
          // readable but the data after it breaks off.
          b.resize(60);
          return b;
        }()}) {
    auto image = decode_image(bytes);
    ASSERT_FALSE(image);
    EXPECT_FALSE(image.error().empty());
  }
}

TEST(DecodeImage, RefusesMoreThanItsPixelLimitBeforeAllocating) {
  auto error_of = [](const std::vector<std::uint8_t>& png) {
    auto image = decode_image(png);
    return image ? std::string() : image.error();
  };
  const std::string refused =
      "image dimensions are too large to decode (more than 40000000 pixels)";
  // Headers alone: within the limit the decoder goes on and misses the pixels.
  EXPECT_NE(error_of(testing::declared_png(8000, 5000)), refused);
  // 8000 * 5000 is exactly 40000000 and still allowed; one more row makes 40008000. The next case
  // multiplies to 10000000000, which no longer fits in 32 bits.
  EXPECT_EQ(error_of(testing::declared_png(8000, 5001)), refused);
  EXPECT_EQ(error_of(testing::declared_png(100000, 100000)), refused);
  // declared_size applies no limit of its own: it reports the size of an image that decode_image
  // refuses.
  EXPECT_EQ(declared_size(testing::declared_png(8000, 5001)), std::pair(8000u, 5001u));
  EXPECT_EQ(declared_size(testing::read_bytes(testing::fixture("not_an_image.png"))), std::nullopt);
}

TEST(Rotate180, TurnsPixelOrderAround) {
  // Four pixels of two samples each: the pixels change order but each pair stays together.
  // Reversing the bytes would start with 8, 7 and swap grey with alpha.
  const Image image{2, 2, 2, {1, 2, 3, 4, 5, 6, 7, 8}};
  EXPECT_EQ(rotate_180(image).pixels, (std::vector<std::uint8_t>{7, 8, 5, 6, 3, 4, 1, 2}));
}

}  // namespace
}  // namespace mervane::ocr
