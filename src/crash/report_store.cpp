/*
 * Keeps each crash report as a pair of files sharing an id, from save through pending to send. The
 * folder itself is the only state, so a later process can pick up what an earlier one left. Saving
 * writes the event before the dump and sending removes the dump before the event, so an
 * interruption between the two steps leaves a lone event file, which pending does not list.
 */
#include "crash/report_store.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "crash/envelope.hpp"
#include "crash/transport.hpp"
#include "platform/file_replacement.hpp"
#include "platform/folders.hpp"
#include "platform/os_error.hpp"
#include "platform/unique_fd.hpp"
#include "platform/whole_file.hpp"

namespace mervane::crash {
namespace {

namespace fs = std::filesystem;

// Report files are this user's only; a cut-off write never leaves a half file under the final
// name.
std::expected<void, std::string> write_private(const fs::path& path, std::string_view bytes) {
  platform::ReplaceOptions options;
  options.new_file_mode = 0600;
  auto done = platform::replace_file(path, bytes, options);
  if (!done) return std::unexpected(done.error().text());
  return {};
}

// A file of the report; empty (a damaged report) when it cannot be read.
std::string read_all(const fs::path& path) {
  return platform::read_whole_file_string(path).value_or(std::string());
}

}  // namespace

std::expected<ReportStore, std::string> ReportStore::open(const fs::path& folder) {
  // An existing folder is accepted as it is; its mode is not changed to 0700.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    return std::unexpected(platform::os_error_text(errno));
  return ReportStore(folder);
}

std::expected<ReportStore, std::string> ReportStore::open_default() {
  auto temp = platform::private_temp_dir();
  if (!temp) return std::unexpected(temp.error());
  return open(*temp / "Crashes");
}

std::expected<fs::path, std::string> ReportStore::save(const std::string& id,
                                                       const std::vector<std::uint8_t>& dump,
                                                       const nlohmann::json& event) const {
  // The event goes first: a ".dmp" without its ".json" is never listed as a report.
  const std::string text = event.dump();
  if (auto done = write_private(folder_ / (id + ".json"), text); !done)
    return std::unexpected(done.error());
  const fs::path dump_path = folder_ / (id + ".dmp");
  if (auto done =
          write_private(dump_path, {reinterpret_cast<const char*>(dump.data()), dump.size()});
      !done)
    return std::unexpected(done.error());
  return dump_path;
}

// Goes by the dump files and checks for the event beside each. A folder that cannot be opened
// gives an empty list, not an error.
std::vector<std::string> ReportStore::pending() const {
  std::vector<std::string> ids;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder_, error)) {
    if (entry.path().extension() != ".dmp") continue;
    const std::string id = entry.path().stem().string();
    if (fs::exists(folder_ / (id + ".json"), error)) ids.push_back(id);
  }
  return ids;
}

std::expected<void, std::string> ReportStore::send(const std::string& id,
                                                   const Transport& transport) const {
  const fs::path event_path = folder_ / (id + ".json");
  // Two reporters may start at once; the lock keeps one report from being sent twice.
  const platform::UniqueFd lock(::open(event_path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!lock) return std::unexpected(platform::os_error_text(errno));
  // LOCK_NB makes a second reporter give up at once instead of waiting. The descriptor holds the
  // lock until send returns, so the removal below still happens under it.
  if (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
    return std::unexpected(std::string("the report is being sent by another process"));
  }
  // Both files are read by path after the lock is taken. If another reporter sent and removed the
  // report between our open and our lock, the reads come back empty and the report counts as
  // damaged instead of going out twice. Parsing with exceptions off marks bad JSON as discarded.
  auto event = nlohmann::json::parse(read_all(event_path), nullptr, false);
  const std::string dump = read_all(folder_ / (id + ".dmp"));
  std::expected<void, std::string> result;
  if (event.is_discarded() || dump.empty()) {
    result = std::unexpected(std::string("the report is damaged"));
  } else {
    // The attachment only views the bytes of dump, which must therefore outlive the send call.
    const Attachment attachment{"minidump.dmp",
                                "event.minidump",
                                {reinterpret_cast<const std::uint8_t*>(dump.data()), dump.size()}};
    result = transport.send(event_envelope(event, transport.dsn().text, {&attachment, 1}));
    // A failed send leaves both files in place for another try. Errors while removing them are
    // ignored, as the report has already been accepted.
    if (result) {
      std::error_code error;
      fs::remove(folder_ / (id + ".dmp"), error);
      fs::remove(event_path, error);
    }
  }
  return result;
}

}  // namespace mervane::crash
