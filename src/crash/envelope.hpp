// Envelopes: the upload format of the crash-report service. One JSON header line, then items,
// each a JSON item header line followed by its payload. A native crash is an event item plus the
// minidump as an attachment item.
#pragma once

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mervane::crash {

// At most this many breadcrumbs travel with an event; older ones are dropped first.
inline constexpr std::size_t max_breadcrumbs = 100;

struct Attachment {
  std::string filename;
  std::string attachment_type;  // "event.minidump" for a dump
  std::span<const std::uint8_t> bytes;
};

// The event that describes a native crash of the application process.
struct CrashFacts {
  std::string event_id;  // 32 hexadecimal digits
  std::string release;
  int signal = 0;
  std::optional<std::uint64_t> fault_address;  // none for signals sent by a process
  double timestamp = 0;                        // seconds since the epoch
  std::vector<nlohmann::json> breadcrumbs;
};
nlohmann::json crash_event(const CrashFacts& facts);

// An envelope with one event item and the given attachments. `dsn` goes into the header when not
// empty, as the service expects.
std::string event_envelope(const nlohmann::json& event, std::string_view dsn,
                           std::span<const Attachment> attachments = {});

// Checks that a text handed in from outside (the page) looks like an envelope: a JSON object as its
// first line and nothing that would break the framing.
std::expected<void, std::string> check_envelope(std::string_view envelope);

// "SIGSEGV", "SIGABRT", ...; "signal N" for others.
std::string signal_name(int signal);

}  // namespace mervane::crash
