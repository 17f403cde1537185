// Small text helpers of the proxy detection: trimming Unicode white space and the debug form of an
// optional text that the detection report shows.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mervane::proxy {

// Removes Unicode white space (White_Space property) from both ends of a UTF-8 text.
std::string_view trim_unicode_space(std::string_view text);

// "None", or "Some(\"...\")" with quotes, backslashes and unprintable characters escaped.
std::string debug_form(const std::optional<std::string>& text);

}  // namespace mervane::proxy
