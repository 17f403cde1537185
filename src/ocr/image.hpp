// A decoded raster image as the image decoder produces it: 8-bit samples, one to four channels
// (grey, grey + alpha, RGB, RGBA), rows stored top to bottom without padding.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace mervane::ocr {

struct Image {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t channels = 0;  // 1 grey, 2 grey + alpha, 3 RGB, 4 RGBA
  std::vector<std::uint8_t> pixels;

  bool operator==(const Image&) const = default;
};

// The most pixels one image may have. The page crops the OCR rectangle of a page rendered at
// scale 3: a whole A0 sheet (841 x 1189 mm) is 7152 x 10110 pixels, and a title block is a few
// percent of it (the default rectangle, 25 % x 15 %, is 1788 x 1516; large crops stay under about
// 4000 x 1500). 40 million pixels allow a rectangle of more than half an A0 sheet, while a file
// of a few bytes that declares 13000 x 13000 pixels cannot make us allocate half a gigabyte.
inline constexpr std::uint64_t kMaxImagePixels = 40'000'000;

// Decodes PNG bytes, keeping the file's channel layout (a palette becomes RGB or RGBA, 16-bit
// samples are reduced to 8 bits). The error is the decoder's own text. Images of more than
// kMaxImagePixels pixels are refused before anything is allocated for them.
std::expected<Image, std::string> decode_image(std::span<const std::uint8_t> bytes);

// The width and height that PNG bytes declare in their header, without decoding them; nothing
// for bytes that do not begin like a PNG file.
std::optional<std::pair<std::uint32_t, std::uint32_t>> declared_size(
    std::span<const std::uint8_t> bytes);

// The same image turned by 180 degrees.
Image rotate_180(const Image& image);

}  // namespace mervane::ocr
