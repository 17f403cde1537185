/*
 * Turns the facts of a crash into a JSON event and frames it, together with any attachments, as
 * one upload text. crash_event() builds the event, and event_envelope() serialises it behind a
 * header that repeats its id. check_envelope() stands apart and looks only at the first line of a
 * finished text.
 */
#include "crash/envelope.hpp"

#include <fmt/format.h>

#include <csignal>
#include <cstdlib>

namespace mervane::crash {

std::string signal_name(int signal) {
  switch (signal) {
    case SIGSEGV:
      return "SIGSEGV";
    case SIGABRT:
      return "SIGABRT";
    case SIGBUS:
      return "SIGBUS";
    case SIGFPE:
      return "SIGFPE";
    case SIGILL:
      return "SIGILL";
    case SIGTRAP:
      return "SIGTRAP";
    case SIGSYS:
      return "SIGSYS";
    default:
      return "signal " + std::to_string(signal);
  }
}

nlohmann::json crash_event(const CrashFacts& facts) {
  // A variable that is set but empty counts as unset and gives "production".
  const char* environment = std::getenv("SENTRY_ENVIRONMENT");
  nlohmann::json event = {
      {"event_id", facts.event_id},
      {"timestamp", facts.timestamp},
      {"platform", "native"},
      {"level", "fatal"},
      {"release", facts.release},
      {"environment", environment && *environment ? environment : "production"},
      {"tags", {{"event.process", "crash-reporter"}}},
      {"exception",
       {{"values",
         {{{"type", signal_name(facts.signal)},
           {"value", facts.fault_address
                         ? fmt::format("Fatal signal {} at address 0x{:x}",
                                       signal_name(facts.signal), *facts.fault_address)
                         : "Fatal signal " + signal_name(facts.signal)},
           {"mechanism", {{"type", "minidump"}, {"handled", false}, {"synthetic", true}}}}}}}},
  };
  // Keeps the newest entries, which are at the end: of 130 breadcrumbs, the first 30 are skipped.
  auto first = facts.breadcrumbs.size() > max_breadcrumbs
                   ? facts.breadcrumbs.end() - static_cast<std::ptrdiff_t>(max_breadcrumbs)
                   : facts.breadcrumbs.begin();
  event["breadcrumbs"] = {
      {"values", nlohmann::json(std::vector<nlohmann::json>(first, facts.breadcrumbs.end()))}};
  return event;
}

std::string event_envelope(const nlohmann::json& event, std::string_view dsn,
                           std::span<const Attachment> attachments) {
  nlohmann::json header = {{"event_id", event.value("event_id", "")}};
  if (!dsn.empty()) header["dsn"] = dsn;
  // Serialised once, so that the stated length and the written bytes agree. dump() without
  // indentation escapes line breaks inside strings, so the payload stays on one line.
  const std::string payload = event.dump();
  std::string out = header.dump() + "\n";
  out += nlohmann::json{{"type", "event"}, {"length", payload.size()}}.dump() + "\n";
  out += payload + "\n";
  for (const auto& attachment : attachments) {
    out += nlohmann::json{{"type", "attachment"},
                          {"length", attachment.bytes.size()},
                          {"filename", attachment.filename},
                          {"attachment_type", attachment.attachment_type}}
               .dump() +
           "\n";
    // The bytes go in raw and may hold line breaks or zeros; the length in the item header, not
    // the newline after them, tells where they end.
    out.append(reinterpret_cast<const char*>(attachment.bytes.data()), attachment.bytes.size());
    out += "\n";
  }
  return out;
}

std::expected<void, std::string> check_envelope(std::string_view envelope) {
  // Without a line break, find() gives npos and the whole text is taken as the header.
  auto end = envelope.find('\n');
  auto header = nlohmann::json::parse(envelope.substr(0, end), nullptr, false);
  if (header.is_discarded() || !header.is_object())
    return std::unexpected(std::string("the envelope has no header"));
  return {};
}

}  // namespace mervane::crash
