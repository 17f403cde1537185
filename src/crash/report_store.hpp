// The folder "Crashes" in the private temporary folder: each report is a minidump "<id>.dmp" with
// its event "<id>.json" (both 0600). A report stays until the service has accepted it, so reports
// that could not be sent go out with a later start.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace mervane::crash {

class Transport;

class ReportStore {
 public:
  // Creates the folder (0700) when missing.
  static std::expected<ReportStore, std::string> open(const std::filesystem::path& folder);
  // The folder "Crashes" of the private temporary folder.
  static std::expected<ReportStore, std::string> open_default();

  std::expected<std::filesystem::path, std::string> save(const std::string& id,
                                                         const std::vector<std::uint8_t>& dump,
                                                         const nlohmann::json& event) const;
  // Ids of every complete report in the folder.
  std::vector<std::string> pending() const;
  // Sends one report as an envelope with its dump attached; removes it once accepted.
  std::expected<void, std::string> send(const std::string& id, const Transport& transport) const;

  const std::filesystem::path& folder() const { return folder_; }

 private:
  explicit ReportStore(std::filesystem::path folder) : folder_(std::move(folder)) {}
  std::filesystem::path folder_;
};

}  // namespace mervane::crash
