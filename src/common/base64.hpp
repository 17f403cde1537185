// Base64, the standard alphabet with "=" padding: strict decoding (canonical form only, so that two
// different texts never decode to the same bytes) for images sent by the page and for update keys
// and signatures, and encoding for files sent to the page and the page's script hashes.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mervane::common {

// Decodes `text` (RFC 4648 standard alphabet). The length must be a multiple of four, padding is
// required, the unused bits of the last symbol must be zero, and nothing else (no white space, no
// data-URL prefix) is allowed. The error says what was wrong and where.
std::expected<std::vector<std::uint8_t>, std::string> decode_base64(std::string_view text);

// The same, skipping every character of `skipped` wherever it stands (key and signature files may
// carry spaces and line breaks); error offsets count the characters kept.
std::expected<std::vector<std::uint8_t>, std::string> decode_base64(std::string_view text,
                                                                    std::string_view skipped);

// The standard alphabet with "=" padding and no line breaks: 4 * ceil(n / 3) characters.
std::string encode_base64(std::span<const std::uint8_t> bytes);

// The same text as a JSON string, between double quotes. The alphabet needs no escaping, so a
// whole file is encoded straight into its reply, without an escaping pass or a second copy.
std::string encode_base64_json_string(std::span<const std::uint8_t> bytes);

}  // namespace mervane::common
