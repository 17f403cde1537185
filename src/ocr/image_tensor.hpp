// Turning a decoded image into the input tensor of the recognition models: a [1, 3, 48, W] block
// of 32-bit floats, colour planes red, green, blue, each row-major.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "ocr/image.hpp"

namespace mervane::ocr {

// Height of every tensor the models take.
inline constexpr std::uint32_t kTensorHeight = 48;

// Resizes `image` to exactly `width` x `height` with a separable triangle filter whose support
// widens with the reduction ratio when shrinking, so thin strokes are averaged rather than skipped.
// An image that already has that size is returned unchanged.
Image resize_triangle(const Image& image, std::uint32_t width, std::uint32_t height);

// Stretches `image` to `width` x 48 (aspect ratio not kept), converts it to 8-bit RGB (alpha
// dropped, grey copied into all three channels) and maps each value v of channel c to
// (v / 255 - mean[c]) / divisor[c]. Returns 3 * 48 * width floats, planar.
std::vector<float> preprocess_for_recognition(const Image& image, std::uint32_t width,
                                              const std::array<float, 3>& mean,
                                              const std::array<float, 3>& divisor);

}  // namespace mervane::ocr
