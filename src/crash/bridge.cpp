/*
 * Checks the arguments of two page commands and hands their payload to the client. The checks come
 * before the client is looked at, so malformed arguments give an error text even when the client
 * is null. A well-formed call answers "null" whether or not there is a client to take it.
 */
#include "crash/bridge.hpp"

#include "crash/envelope.hpp"

namespace mervane::crash {
namespace {

std::string invalid_args(std::string_view key, std::string_view command, std::string_view reason) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
         "`: " + std::string(reason);
}

}  // namespace

std::expected<std::string, std::string> breadcrumb_command(Client* client,
                                                           const nlohmann::json& args) {
  if (!args.is_object() || !args.contains("breadcrumb"))
    return std::unexpected(invalid_args("breadcrumb", "breadcrumb",
                                        "command breadcrumb missing required key breadcrumb"));
  // On a const value, operator[] requires the key to exist; the contains test above ensures that.
  const auto& breadcrumb = args["breadcrumb"];
  if (!breadcrumb.is_object())
    return std::unexpected(
        invalid_args("breadcrumb", "breadcrumb", "invalid type: expected a breadcrumb object"));
  if (client) client->add_breadcrumb(breadcrumb);
  return "null";
}

std::expected<std::string, std::string> envelope_command(Client* client,
                                                         const nlohmann::json& args) {
  if (!args.is_object() || !args.contains("envelope"))
    return std::unexpected(
        invalid_args("envelope", "envelope", "command envelope missing required key envelope"));
  const auto& envelope = args["envelope"];
  if (!envelope.is_string())
    return std::unexpected(invalid_args("envelope", "envelope", "invalid type: expected a string"));
  const auto& text = envelope.get_ref<const std::string&>();
  if (auto checked = check_envelope(text); !checked)
    return std::unexpected(invalid_args("envelope", "envelope", checked.error()));
  // The result is not passed on, so an envelope dropped for a full queue or a missing destination
  // still answers "null".
  if (client) client->send_envelope(text);
  return "null";
}

}  // namespace mervane::crash
