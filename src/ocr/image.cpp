#include "ocr/image.hpp"

#include <algorithm>
#include <cstring>

#include <png.h>

namespace mervane::ocr {
namespace {

constexpr std::uint64_t kMaxPixelBytes = 512ull * 1024 * 1024;

// Frees libpng's decoding state however decode_image leaves.
struct PngImage {
  png_image image{};
  PngImage() { image.version = PNG_IMAGE_VERSION; }
  ~PngImage() { png_image_free(&image); }
  PngImage(const PngImage&) = delete;
  PngImage& operator=(const PngImage&) = delete;
};

}  // namespace

std::expected<Image, std::string> decode_image(std::span<const std::uint8_t> bytes) {
  PngImage png;
  if (bytes.empty()) return std::unexpected(std::string("empty input"));
  if (!png_image_begin_read_from_memory(&png.image, bytes.data(), bytes.size())) {
    return std::unexpected(std::string(png.image.message));
  }
  // Keep grey / alpha as the file has them; ask for 8-bit, non-linear samples without a palette.
  png.image.format &= ~static_cast<png_uint_32>(PNG_FORMAT_FLAG_LINEAR | PNG_FORMAT_FLAG_COLORMAP);
  Image out;
  out.width = png.image.width;
  out.height = png.image.height;
  out.channels = PNG_IMAGE_PIXEL_CHANNELS(png.image.format);
  const std::uint64_t size =
      std::uint64_t{out.width} * out.height * out.channels;
  if (size > kMaxPixelBytes) {
    return std::unexpected(std::string("image dimensions are too large to decode"));
  }
  out.pixels.resize(size);
  if (!png_image_finish_read(&png.image, nullptr, out.pixels.data(), 0, nullptr)) {
    return std::unexpected(std::string(png.image.message));
  }
  return out;
}

Image rotate_180(const Image& image) {
  Image out = image;
  const std::size_t pixel_count = std::size_t{image.width} * image.height;
  const std::size_t c = image.channels;
  for (std::size_t i = 0; i < pixel_count; ++i) {
    std::memcpy(&out.pixels[i * c], &image.pixels[(pixel_count - 1 - i) * c], c);
  }
  return out;
}

}  // namespace mervane::ocr
