/*
 * Translates between HTTP and command calls: request bodies become call arguments, and results
 * become a status and a body.
 */
#include "shell/page_call.hpp"

namespace mervane::shell {

HttpAnswer http_answer(const CommandResult& result) {
  if (result) return {200, *result};
  // The error text is quoted as JSON, so the page's JSON.parse gives back the plain string.
  return {400, nlohmann::json(result.error()).dump()};
}

std::expected<CallArguments, std::string> call_arguments_from_body(std::string_view content_type,
                                                                   std::string body) {
  if (content_type.starts_with("application/octet-stream")) return RawBody{std::move(body)};
  if (body.empty()) return nlohmann::json::object();
  // The false turns off exceptions; bad input yields a discarded value instead.
  auto value = nlohmann::json::parse(body, nullptr, false);
  if (value.is_discarded()) return std::unexpected("the call's body is not JSON");
  return value;
}

}  // namespace mervane::shell
