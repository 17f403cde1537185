// UTF-8 validity as the settings file and the JSON text reader need it: shortest forms only, no
// encoded surrogates, nothing above U+10FFFF.
#pragma once

#include <cstddef>
#include <string_view>

namespace mervane::config {

// The length of the well-formed UTF-8 sequence that starts `text`, or 0 when it is not one.
std::size_t utf8_sequence_length(std::string_view text);

bool is_valid_utf8(std::string_view text);

}  // namespace mervane::config
