#include "ocr/ocr_dictionary.hpp"

#include <optional>

namespace mervane::ocr {
namespace {

// Decodes one UTF-8 sequence at `text[i]`, advancing `i`; none when the bytes are not valid UTF-8
// (overlong forms, surrogates and values beyond U+10FFFF included).
std::optional<char32_t> next_code_point(std::string_view text, std::size_t& i) {
  const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
  const unsigned char lead = byte(i);
  std::size_t length = 0;
  char32_t cp = 0;
  char32_t minimum = 0;
  if (lead < 0x80) {
    ++i;
    return lead;
  } else if ((lead & 0xe0) == 0xc0) {
    length = 2, cp = lead & 0x1f, minimum = 0x80;
  } else if ((lead & 0xf0) == 0xe0) {
    length = 3, cp = lead & 0x0f, minimum = 0x800;
  } else if ((lead & 0xf8) == 0xf0) {
    length = 4, cp = lead & 0x07, minimum = 0x10000;
  } else {
    return std::nullopt;
  }
  if (i + length > text.size()) return std::nullopt;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xc0) != 0x80) return std::nullopt;
    cp = cp << 6 | (byte(i + k) & 0x3f);
  }
  if (cp < minimum || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return std::nullopt;
  i += length;
  return cp;
}

}  // namespace

std::expected<Dictionary, std::string> parse_dictionary(std::string_view text) {
  std::vector<char32_t> code_points;
  for (std::size_t i = 0; i < text.size();) {
    auto cp = next_code_point(text, i);
    if (!cp)
      return std::unexpected(std::string("Dict read error: stream did not contain valid UTF-8"));
    code_points.push_back(*cp);
  }

  Dictionary dictionary;
  std::size_t start = 0;
  while (start < code_points.size()) {
    std::size_t end = start;
    while (end < code_points.size() && code_points[end] != U'\n') ++end;
    std::size_t stop = end;  // the line without its line feed
    while (stop > start && (code_points[stop - 1] == U'\r' || code_points[stop - 1] == U'\n')) {
      --stop;
    }
    if (stop > start) dictionary.push_back(code_points[start]);
    start = end + 1;
  }
  if (dictionary.empty()) return std::unexpected(std::string("辞書が空です"));
  dictionary.push_back(U' ');
  return dictionary;
}

}  // namespace mervane::ocr
