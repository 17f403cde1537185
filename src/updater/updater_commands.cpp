/*
 * Turns the JSON arguments of the page into typed updater calls and the results back into JSON.
 * Arguments are checked first, and a bad one ends the call with an error text before the updater
 * is reached. A check that finds a release stores it under a new id, and a later install looks it
 * up by that id, so the check has to come first. The mutex guards the stored updates and the id
 * counter, but is released before the download starts.
 */
#include "updater/updater_commands.hpp"

namespace mervane::updater {
namespace {

std::expected<std::chrono::milliseconds, std::string> timeout_arg(
    const nlohmann::json& args, std::chrono::milliseconds fallback) {
  const auto it = args.find("timeout");
  if (it == args.end() || it->is_null()) return fallback;
  // An unsigned value above the signed range turns negative in this cast, so 9223372036854775808
  // is refused along with 0 and -5.
  if (!it->is_number_integer() || it->get<std::int64_t>() <= 0) {
    return std::unexpected(
        "invalid updater argument `timeout`: expected a positive number of milliseconds");
  }
  return std::chrono::milliseconds(it->get<std::uint64_t>());
}

std::expected<std::vector<std::pair<std::string, std::string>>, std::string> headers_arg(
    const nlohmann::json& args) {
  std::vector<std::pair<std::string, std::string>> headers;
  const auto it = args.find("headers");
  if (it == args.end() || it->is_null()) return headers;
  const auto bad =
      std::unexpected(std::string("invalid updater argument `headers`: expected names and texts"));
  if (it->is_object()) {
    // A JSON object holds a name once and yields names in sorted order; the list form below keeps
    // the caller's order and repeated names.
    for (const auto& [name, value] : it->items()) {
      if (!value.is_string()) return bad;
      headers.emplace_back(name, value.get<std::string>());
    }
    return headers;
  }
  if (!it->is_array()) return bad;
  for (const auto& pair : *it) {
    if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string())
      return bad;
    headers.emplace_back(pair[0].get<std::string>(), pair[1].get<std::string>());
  }
  return headers;
}

nlohmann::json optional_json(const std::optional<std::string>& text) {
  return text ? nlohmann::json(*text) : nlohmann::json(nullptr);
}

}  // namespace

std::expected<nlohmann::json, std::string> UpdaterCommands::check(const nlohmann::json& args) {
  if (!args.is_object()) return std::unexpected("invalid updater arguments: expected an object");
  CheckOptions options;
  auto timeout = timeout_arg(args, options.timeout);
  if (!timeout) return std::unexpected(timeout.error());
  options.timeout = *timeout;
  auto headers = headers_arg(args);
  if (!headers) return std::unexpected(headers.error());
  options.headers = std::move(*headers);
  if (const auto proxy = args.find("proxy"); proxy != args.end() && !proxy->is_null()) {
    if (!proxy->is_string())
      return std::unexpected("invalid updater argument `proxy`: expected a text");
    options.proxy = proxy->get<std::string>();
  }
  auto found = check_for_update(settings_, options);
  if (!found) return std::unexpected(found.error());
  if (!found->has_value()) return nlohmann::json(nullptr);
  const Update& update = **found;
  // Taken after the check has returned, so a slow server does not block other calls that need the
  // stored updates.
  std::lock_guard lock(mutex_);
  const std::uint64_t rid = next_rid_++;
  nlohmann::json answer = {{"rid", rid},
                           {"currentVersion", update.current_version},
                           {"version", update.version},
                           {"date", optional_json(update.date)},
                           {"body", optional_json(update.notes)}};
  // The move comes last because `update` refers to this same object and the answer is built from
  // it.
  updates_.emplace(rid, std::move(**found));
  return answer;
}

std::expected<nlohmann::json, std::string> UpdaterCommands::download_and_install(
    const nlohmann::json& args, const std::function<void(const nlohmann::json& event)>& emit) {
  // The order matters: `args` is const, and indexing a const object with a key it lacks is
  // undefined, so `contains` has to run first.
  if (!args.is_object() || !args.contains("rid") || !args["rid"].is_number_integer() ||
      args["rid"].get<std::int64_t>() <= 0) {
    return std::unexpected("invalid updater argument `rid`: expected the id of a checked update");
  }
  auto timeout = timeout_arg(args, std::chrono::minutes(5));
  if (!timeout) return std::unexpected(timeout.error());
  Update update;
  {
    std::lock_guard lock(mutex_);
    const auto it = updates_.find(args["rid"].get<std::uint64_t>());
    if (it == updates_.end()) return std::unexpected("no checked update has this id");
    // A copy, so the download can run without the lock and the id stays usable for another
    // attempt.
    update = it->second;
  }
  // The namespace is spelled out because the member function of the same name would hide the free
  // one.
  auto done = updater::download_and_install(
      settings_, update,
      [&](const DownloadEvent& event) {
        if (const auto* started = std::get_if<DownloadStarted>(&event)) {
          emit({{"event", "Started"},
                {"data",
                 {{"contentLength", started->content_length
                                        ? nlohmann::json(*started->content_length)
                                        : nlohmann::json(nullptr)}}}});
        } else if (const auto* progress = std::get_if<DownloadProgress>(&event)) {
          emit({{"event", "Progress"}, {"data", {{"chunkLength", progress->chunk_length}}}});
        } else {
          emit({{"event", "Finished"}});
        }
      },
      *timeout);
  if (!done) return std::unexpected(done.error());
  return nlohmann::json(nullptr);
}

}  // namespace mervane::updater
