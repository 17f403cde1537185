#include "ocr/image_tensor.hpp"

#include <algorithm>
#include <cmath>

namespace mervane::ocr {
namespace {

// The source samples and weights that make one output sample along one axis.
struct Taps {
  std::size_t first = 0;
  std::vector<float> weights;
};

std::vector<Taps> triangle_taps(std::uint32_t source_size, std::uint32_t target_size) {
  std::vector<Taps> taps(target_size);
  if (source_size == 0) return taps;
  const float ratio = static_cast<float>(source_size) / static_cast<float>(target_size);
  const float scale = std::max(ratio, 1.0f);
  const float support = scale;  // the triangle reaches one source sample, widened when shrinking
  const auto last = static_cast<long long>(source_size) - 1;
  for (std::uint32_t out = 0; out < target_size; ++out) {
    const float centre = (static_cast<float>(out) + 0.5f) * ratio;
    const long long left =
        std::clamp(static_cast<long long>(std::floor(centre - support)), 0LL, last);
    const long long right =
        std::clamp(static_cast<long long>(std::ceil(centre + support)), left + 1, last + 1);
    Taps& t = taps[out];
    t.first = static_cast<std::size_t>(left);
    float sum = 0.0f;
    for (long long i = left; i < right; ++i) {
      const float distance = std::abs((static_cast<float>(i) - (centre - 0.5f)) / scale);
      const float w = std::max(0.0f, 1.0f - distance);
      t.weights.push_back(w);
      sum += w;
    }
    if (sum > 0.0f) {
      for (float& w : t.weights) w /= sum;
    } else {
      // Only when the window lies wholly beyond the image: take the nearest edge sample.
      t.weights.assign(1, 1.0f);
    }
  }
  return taps;
}

// Resizes `image` into `out` (width x height pixels of the image's channel count). `between` holds
// the horizontal pass; callers keep it between calls so that its memory is not faulted in anew.
void resize_into(const Image& image, std::uint32_t width, std::uint32_t height, std::uint8_t* out,
                 std::vector<float>& between) {
  const std::size_t c = image.channels;
  const std::size_t stride = std::size_t{width} * c;
  if (image.width == 0 || image.height == 0) {
    std::fill_n(out, stride * height, std::uint8_t{0});
    return;
  }
  const auto columns = triangle_taps(image.width, width);
  between.resize(std::size_t{image.height} * stride);
  for (std::size_t y = 0; y < image.height; ++y) {
    const std::uint8_t* row = &image.pixels[y * image.width * c];
    float* dst = &between[y * stride];
    for (std::size_t x = 0; x < width; ++x) {
      const Taps& t = columns[x];
      for (std::size_t ch = 0; ch < c; ++ch) {
        float acc = 0.0f;
        for (std::size_t i = 0; i < t.weights.size(); ++i) {
          acc += t.weights[i] * row[(t.first + i) * c + ch];
        }
        dst[x * c + ch] = acc;
      }
    }
  }
  const auto rows = triangle_taps(image.height, height);
  for (std::size_t y = 0; y < height; ++y) {
    const Taps& t = rows[y];
    std::uint8_t* dst = out + y * stride;
    for (std::size_t i = 0; i < stride; ++i) {
      float acc = 0.0f;
      for (std::size_t k = 0; k < t.weights.size(); ++k) {
        acc += t.weights[k] * between[(t.first + k) * stride + i];
      }
      dst[i] = static_cast<std::uint8_t>(std::clamp(acc + 0.5f, 0.0f, 255.0f));
    }
  }
}

// Per-thread working memory of preprocess_for_recognition, kept unless it grew very large.
struct Scratch {
  std::vector<float> between;
  std::vector<std::uint8_t> sized;
  void trim() {
    constexpr std::size_t kKeepBytes = 16u << 20;
    if (between.capacity() * sizeof(float) > kKeepBytes) between = {};
    if (sized.capacity() > kKeepBytes) sized = {};
  }
};

}  // namespace

Image resize_triangle(const Image& image, std::uint32_t width, std::uint32_t height) {
  if (image.width == width && image.height == height) return image;
  Image out{width, height, image.channels,
            std::vector<std::uint8_t>(std::size_t{width} * height * image.channels)};
  std::vector<float> between;
  resize_into(image, width, height, out.pixels.data(), between);
  return out;
}

std::vector<float> preprocess_for_recognition(const Image& image, std::uint32_t width,
                                              const std::array<float, 3>& mean,
                                              const std::array<float, 3>& divisor) {
  thread_local Scratch scratch;
  const std::size_t c = image.channels;
  const std::uint8_t* pixels = image.pixels.data();
  if (image.width != width || image.height != kTensorHeight) {
    scratch.sized.resize(std::size_t{width} * kTensorHeight * c);
    resize_into(image, width, kTensorHeight, scratch.sized.data(), scratch.between);
    pixels = scratch.sized.data();
  }
  const std::size_t plane = std::size_t{kTensorHeight} * width;
  std::vector<float> tensor(3 * plane);
  // Grey images (1 or 2 channels) feed every colour plane from channel 0; alpha is never read.
  const std::array<std::size_t, 3> source_channel =
      c >= 3 ? std::array<std::size_t, 3>{0, 1, 2} : std::array<std::size_t, 3>{0, 0, 0};
  for (std::size_t i = 0; i < plane; ++i) {
    for (std::size_t ch = 0; ch < 3; ++ch) {
      const float v = c == 0 ? 0.0f : static_cast<float>(pixels[i * c + source_channel[ch]]);
      tensor[ch * plane + i] = (v / 255.0f - mean[ch]) / divisor[ch];
    }
  }
  scratch.trim();
  return tensor;
}

}  // namespace mervane::ocr
