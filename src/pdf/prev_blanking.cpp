#include "pdf/prev_blanking.hpp"

#include <cstring>

namespace mervane::pdf {
namespace {

// PDF white space without NUL and without vertical tab, plus the digits of an offset.
bool is_offset_byte(std::uint8_t byte) {
  switch (byte) {
    case 0x09:
    case 0x0A:
    case 0x0C:
    case 0x0D:
    case 0x20:
      return true;
    default:
      return byte >= '0' && byte <= '9';
  }
}

}  // namespace

bool blank_prev_entries(std::vector<std::uint8_t>& bytes) {
  const std::size_t n = bytes.size();
  if (n < 6) return false;
  bool found = false;
  // Downwards from n - 6, so a "/Prev" ending at the last byte is never examined.
  for (std::size_t p = n - 6 + 1; p-- > 0;) {
    if (std::memcmp(bytes.data() + p, "/Prev", 5) != 0) continue;
    std::memset(bytes.data() + p, ' ', 5);
    for (std::size_t q = p + 5; q < n && is_offset_byte(bytes[q]); ++q) bytes[q] = ' ';
    found = true;
  }
  return found;
}

}  // namespace mervane::pdf
