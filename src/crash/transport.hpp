// Uploads envelopes to the crash-report service over HTTP(S) with libcurl. TLS checks the peer
// against the system's certificate authorities (plus an extra file when one is given).
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "crash/dsn.hpp"

namespace mervane::crash {

class Transport {
 public:
  Transport(Dsn dsn, std::optional<std::filesystem::path> ca_file);

  // Succeeds only when the service answered 2xx: then it has the report and the local copy may go.
  std::expected<void, std::string> send(const std::string& envelope) const;

  const Dsn& dsn() const { return dsn_; }

 private:
  Dsn dsn_;
  std::optional<std::filesystem::path> ca_file_;
};

}  // namespace mervane::crash
