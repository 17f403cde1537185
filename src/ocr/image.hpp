// A decoded raster image as the image decoder produces it: 8-bit samples, one to four channels
// (grey, grey + alpha, RGB, RGBA), rows stored top to bottom without padding.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace mervane::ocr {

struct Image {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t channels = 0;  // 1 grey, 2 grey + alpha, 3 RGB, 4 RGBA
  std::vector<std::uint8_t> pixels;

  bool operator==(const Image&) const = default;
};

// Decodes PNG bytes, keeping the file's channel layout (a palette becomes RGB or RGBA, 16-bit
// samples are reduced to 8 bits). The error is the decoder's own text. Images needing more than
// 512 MiB of pixels are refused rather than allocated.
std::expected<Image, std::string> decode_image(std::span<const std::uint8_t> bytes);

// The same image turned by 180 degrees.
Image rotate_180(const Image& image);

}  // namespace mervane::ocr
