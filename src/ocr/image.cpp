#include "ocr/image.hpp"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace mervane::ocr {
namespace {

// libpng's reading state, freed however decode_image leaves.
struct PngReader {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~PngReader() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

struct Source {
  std::span<const std::uint8_t> bytes;
  std::size_t offset = 0;
  char error[256] = "";
};

void on_error(png_structp png, png_const_charp message) {
  auto* source = static_cast<Source*>(png_get_error_ptr(png));
  std::snprintf(source->error, sizeof source->error, "%s", message);
  png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

void on_read(png_structp png, png_bytep data, png_size_t length) {
  auto* source = static_cast<Source*>(png_get_io_ptr(png));
  if (source->bytes.size() - source->offset < length) png_error(png, "unexpected end of PNG data");
  std::memcpy(data, source->bytes.data() + source->offset, length);
  source->offset += length;
}

// Everything from here to the return may end in a longjmp from libpng: it creates no object with
// a destructor, so none is skipped.
bool read_png(PngReader& reader, Source& source, Image& out) {
  if (setjmp(png_jmpbuf(reader.png))) return false;
  png_set_read_fn(reader.png, &source, on_read);
  png_read_info(reader.png, reader.info);
  // Samples as stored: palettes and small grey depths widened to 8 bits, transparency as an
  // alpha channel, 16 bits narrowed with rounding, and no gamma or colour-space conversion.
  png_set_expand(reader.png);
  png_set_scale_16(reader.png);
  const int passes = png_set_interlace_handling(reader.png);
  png_read_update_info(reader.png, reader.info);
  out.width = png_get_image_width(reader.png, reader.info);
  out.height = png_get_image_height(reader.png, reader.info);
  out.channels = png_get_channels(reader.png, reader.info);
  if (std::uint64_t{out.width} * out.height > kMaxImagePixels) {
    static const std::string message = "image dimensions are too large to decode (more than " +
                                       std::to_string(kMaxImagePixels) + " pixels)";
    png_error(reader.png, message.c_str());
  }
  out.pixels.resize(std::size_t{out.width} * out.height * out.channels);
  const std::size_t stride = std::size_t{out.width} * out.channels;
  if (png_get_rowbytes(reader.png, reader.info) != stride) {
    png_error(reader.png, "unexpected row layout");
  }
  // Row by row, once per interlace pass: each pass fills in more of the rows already read.
  for (int pass = 0; pass < passes; ++pass) {
    for (std::size_t y = 0; y < out.height; ++y) {
      png_read_row(reader.png, out.pixels.data() + y * stride, nullptr);
    }
  }
  png_read_end(reader.png, nullptr);
  return true;
}

}  // namespace

std::expected<Image, std::string> decode_image(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return std::unexpected(std::string("empty input"));
  Source source{bytes};
  PngReader reader;
  reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, on_error, on_warning);
  if (reader.png) reader.info = png_create_info_struct(reader.png);
  if (!reader.png || !reader.info) return std::unexpected(std::string("out of memory"));
  Image out;
  if (!read_png(reader, source, out)) return std::unexpected(std::string(source.error));
  return out;
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> declared_size(
    std::span<const std::uint8_t> bytes) {
  // The signature, then the IHDR chunk: length, type, width, height (big-endian).
  static constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (bytes.size() < 24 || std::memcmp(bytes.data(), kSignature, 8) != 0 ||
      std::memcmp(bytes.data() + 12, "IHDR", 4) != 0) {
    return std::nullopt;
  }
  auto big_endian = [&](std::size_t at) {
    return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
           (std::uint32_t{bytes[at + 2]} << 8) | bytes[at + 3];
  };
  return std::pair{big_endian(16), big_endian(20)};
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
