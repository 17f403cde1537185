/*
 * Converts between bytes and Base64 text, three bytes to four symbols of six bits each. Decoding
 * first checks every character and counts the padding, and only then builds bytes, so the second
 * pass can look symbols up without testing them again. Both encoders share encode_into, which
 * writes into a buffer its caller has already sized with encoded_length.
 */
#include "common/base64.hpp"

#include <fmt/format.h>

#include <array>

namespace mervane::common {
namespace {

// Symbol values end at 63, so this cannot be mistaken for one.
constexpr std::uint8_t kInvalid = 0xff;

constexpr std::array<std::uint8_t, 256> make_table() {
  std::array<std::uint8_t, 256> table{};
  table.fill(kInvalid);
  constexpr std::string_view alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t i = 0; i < alphabet.size(); ++i) {
    table[static_cast<unsigned char>(alphabet[i])] = static_cast<std::uint8_t>(i);
  }
  return table;
}

constexpr auto kTable = make_table();

std::string invalid_byte(std::size_t offset, char byte) {
  return fmt::format("Invalid byte {}, offset {}.", static_cast<unsigned char>(byte), offset);
}

// Rounds up to whole groups: 3 bytes give 4 characters, 4 bytes give 8, none give 0.
std::size_t encoded_length(std::size_t byte_count) {
  return (byte_count + 2) / 3 * 4;
}

// Writes the text of `bytes` at `out`, which has room for encoded_length(bytes.size()) characters.
void encode_into(std::span<const std::uint8_t> bytes, char* out) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  const std::uint8_t* in = bytes.data();
  const std::size_t whole = bytes.size() / 3 * 3;
  for (std::size_t i = 0; i < whole; i += 3, out += 4) {
    const std::uint32_t n =
        (std::uint32_t{in[i]} << 16) | (std::uint32_t{in[i + 1]} << 8) | in[i + 2];
    out[0] = kAlphabet[n >> 18];
    out[1] = kAlphabet[(n >> 12) & 63];
    out[2] = kAlphabet[(n >> 6) & 63];
    out[3] = kAlphabet[n & 63];
  }
  const std::size_t rest = bytes.size() - whole;
  // One left-over byte gives two symbols and "==", two give three symbols and "=". Missing bytes
  // count as zero: "M" makes n 0x4d0000, whose top symbols are 19 and 16, so the text is "TQ==".
  if (rest > 0) {
    const std::uint32_t n =
        (std::uint32_t{in[whole]} << 16) | (rest == 2 ? std::uint32_t{in[whole + 1]} << 8 : 0);
    out[0] = kAlphabet[n >> 18];
    out[1] = kAlphabet[(n >> 12) & 63];
    out[2] = rest == 2 ? kAlphabet[(n >> 6) & 63] : '=';
    out[3] = '=';
  }
}

}  // namespace

std::expected<std::vector<std::uint8_t>, std::string> decode_base64(std::string_view text) {
  // Report a foreign character before a wrong length: it says more about what was sent.
  std::size_t padding = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '=') {
      ++padding;
      continue;
    }
    // Once an "=" was seen, any other character is an error, so padding can only stand at the end.
    // The cast keeps a negative char from indexing before the table.
    if (padding > 0 || kTable[static_cast<unsigned char>(c)] == kInvalid) {
      return std::unexpected(invalid_byte(i, c));
    }
  }
  if (text.size() % 4 != 0) return std::unexpected(std::string("Invalid input length"));
  // As the length is a multiple of four, one or two "=" must lie in the last group, which the loop
  // below relies on. Empty text passes and gives no bytes.
  if (padding > 2) return std::unexpected(std::string("Invalid padding"));

  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    const std::size_t symbols = last ? 4 - padding : 4;
    std::uint32_t group = 0;
    for (std::size_t j = 0; j < 4; ++j) {
      const std::uint8_t v = j < symbols ? kTable[static_cast<unsigned char>(text[i + j])] : 0;
      group = group << 6 | v;
    }
    // Bits of the last symbol that fall outside the decoded bytes must be zero (canonical form).
    const std::uint32_t unused_mask = symbols == 2 ? 0xffff : symbols == 3 ? 0xff : 0;
    // For "TR==" the group is 0x4d1000; the mask 0xffff leaves 0x1000, so the error names byte 82
    // at offset 1.
    if ((group & unused_mask) != 0) {
      const std::size_t at = i + symbols - 1;
      return std::unexpected(fmt::format("Invalid last symbol {}, offset {}.",
                                         static_cast<unsigned char>(text[at]), at));
    }
    out.push_back(static_cast<std::uint8_t>(group >> 16));
    if (symbols >= 3) out.push_back(static_cast<std::uint8_t>(group >> 8));
    if (symbols == 4) out.push_back(static_cast<std::uint8_t>(group));
  }
  return out;
}

std::expected<std::vector<std::uint8_t>, std::string> decode_base64(std::string_view text,
                                                                    std::string_view skipped) {
  std::string kept(text);
  std::erase_if(kept, [skipped](char c) { return skipped.find(c) != std::string_view::npos; });
  return decode_base64(kept);
}

std::string encode_base64(std::span<const std::uint8_t> bytes) {
  // Whole PDF files pass through here: write into a buffer sized once, not character by
  // character.
  std::string text(encoded_length(bytes.size()), '\0');
  encode_into(bytes, text.data());
  return text;
}

std::string encode_base64_json_string(std::span<const std::uint8_t> bytes) {
  // The fill character supplies both quotes; encode_into overwrites only what lies between them.
  std::string text(encoded_length(bytes.size()) + 2, '"');
  encode_into(bytes, text.data() + 1);
  return text;
}

}  // namespace mervane::common
