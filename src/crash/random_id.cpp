/*
 * Draws 16 random bytes, stamps the UUID version and variant into them and prints them as hex;
 * event ids carry those fixed bits too.
 */
#include "crash/random_id.hpp"

#include <sys/random.h>

#include <array>
#include <cstdint>
#include <random>

namespace mervane::crash {
namespace {

std::array<std::uint8_t, 16> random_bytes() {
  std::array<std::uint8_t, 16> bytes{};
  if (getrandom(bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
    std::random_device device;
    for (auto& b : bytes) b = static_cast<std::uint8_t>(device());
  }
  // The high nibble becomes 4 for the version, so 0xff turns into 0x4f. The next line forces the
  // top bits to 10, so 0xff turns into 0xbf.
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0f) | 0x40);
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3f) | 0x80);
  return bytes;
}

std::string hex(const std::array<std::uint8_t, 16>& bytes, bool dashes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (dashes && (i == 4 || i == 6 || i == 8 || i == 10)) text += '-';
    text += digits[bytes[i] >> 4];
    text += digits[bytes[i] & 0x0f];
  }
  return text;
}

}  // namespace

std::string random_uuid() {
  return hex(random_bytes(), true);
}
std::string random_event_id() {
  return hex(random_bytes(), false);
}

}  // namespace mervane::crash
