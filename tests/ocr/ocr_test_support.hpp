// Helpers shared by the OCR tests: fixture files, Base64 encoding of their bytes, and PNG files
// made on the spot.
#pragma once

#include <png.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/base64.hpp"
#include "ocr/image.hpp"

namespace mervane::ocr::testing {

inline std::filesystem::path fixture(const std::string& name) {
  return std::filesystem::path(MERVANE_SOURCE_DIR) / "tests" / "fixtures" / "ocr" / name;
}

inline std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::string fixture_base64(const std::string& name) {
  return common::encode_base64(read_bytes(fixture(name)));
}

// PNG bytes of `image` in its own channel layout.
inline std::vector<std::uint8_t> png_of(const Image& image) {
  static constexpr int kColourTypes[] = {PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA,
                                         PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_RGB_ALPHA};
  std::vector<std::uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t length) {
        auto* bytes = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(p));
        bytes->insert(bytes->end(), data, data + length);
      },
      nullptr);
  png_set_IHDR(png, info, image.width, image.height, 8, kColourTypes[image.channels - 1],
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const std::size_t stride = std::size_t{image.width} * image.channels;
  for (std::uint32_t y = 0; y < image.height; ++y) {
    png_write_row(png, const_cast<png_bytep>(image.pixels.data() + y * stride));
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// A grey PNG of width x height pixels, all of them `grey`.
inline std::vector<std::uint8_t> grey_png(std::uint32_t width, std::uint32_t height,
                                          std::uint8_t grey = 255) {
  return png_of(
      Image{width, height, 1, std::vector<std::uint8_t>(std::size_t{width} * height, grey)});
}

// A PNG of a few dozen bytes that declares width x height pixels but holds one: what a decoder
// learns from its header before it reads any pixel.
inline std::vector<std::uint8_t> declared_png(std::uint32_t width, std::uint32_t height) {
  auto bytes = grey_png(1, 1);
  for (int i = 0; i < 4; ++i) {
    bytes[16 + i] = static_cast<std::uint8_t>(width >> (24 - 8 * i));
    bytes[20 + i] = static_cast<std::uint8_t>(height >> (24 - 8 * i));
  }
  const std::uint32_t crc =
      static_cast<std::uint32_t>(::crc32(::crc32(0, nullptr, 0), bytes.data() + 12, 17));
  for (int i = 0; i < 4; ++i) bytes[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
  return bytes;
}

}  // namespace mervane::ocr::testing
