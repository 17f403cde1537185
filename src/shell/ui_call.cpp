#include "shell/ui_call.hpp"

#include "config/json_text_source.hpp"

namespace mervane::shell {
namespace {

// Whether JSON text opens `limit` arrays or objects inside one another. Copying or destroying a
// parsed value recurses once per level, so a body nested a hundred thousand levels deep would end
// the process on the stack; it is measured on the text, before anything is built from it. Text
// that is not JSON may be measured wrongly; the parser refuses it anyway.
bool nests_too_deep(std::string_view text, std::size_t limit) {
  std::size_t depth = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    switch (text[i]) {
      case '"':
        // Skip the string: to its closing quote, past escaped characters. Long strings (Base64
        // images) are most of a body, so the search is a plain scan for the next quote.
        for (i = text.find('"', i + 1); i != std::string_view::npos; i = text.find('"', i + 1)) {
          std::size_t backslashes = 0;
          while (text[i - 1 - backslashes] == '\\') ++backslashes;
          if (backslashes % 2 == 0) break;
        }
        if (i == std::string_view::npos) return false;
        break;
      case '[':
      case '{':
        if (++depth >= limit) return true;
        break;
      case ']':
      case '}':
        if (depth > 0) --depth;
        break;
      default:
        break;
    }
  }
  return false;
}

}  // namespace

HttpAnswer http_answer(CommandResult result, std::string_view accept) {
  constexpr std::string_view json_type = "application/json";
  if (!result) return {400, nlohmann::json(result.error()).dump(), json_type};
  return {200, std::move(*result), accept.starts_with(kRawType) ? kRawType : json_type};
}

std::expected<CallArguments, std::string> call_arguments_from_body(std::string_view content_type,
                                                                   std::string body) {
  if (content_type.starts_with(kRawType)) return RawBody{std::move(body)};
  if (body.empty()) return nlohmann::json::object();
  if (nests_too_deep(body, config::kMaxJsonDepth)) {
    return std::unexpected("the call's body nests arrays or objects deeper than " +
                           std::to_string(config::kMaxJsonDepth - 1) + " levels");
  }
  auto value = nlohmann::json::parse(body, nullptr, false);
  if (value.is_discarded()) return std::unexpected("the call's body is not JSON");
  return value;
}

}  // namespace mervane::shell
