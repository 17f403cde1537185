#include "pdf/qpdf_driver.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <nlohmann/json.hpp>

#include "common/utf8.hpp"
#include "pdf/overwrite_with_backup.hpp"
#include "platform/executable.hpp"
#include "platform/file_replacement.hpp"
#include "platform/folders.hpp"
#include "platform/os_error.hpp"
#include "platform/unique_fd.hpp"
#include "platform/whole_file.hpp"

namespace mervane::pdf {
namespace {

namespace fs = std::filesystem;
using Kind = QpdfError::Kind;

bool has_file_information(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

std::string trim(std::string text) {
  const char* space = " \t\n\v\f\r";
  text.erase(0, text.find_first_not_of(space));
  text.erase(text.find_last_not_of(space) + 1);
  return text;
}

QpdfError error_of(Kind kind, std::string detail = {}, platform::ExitCode code = std::nullopt) {
  return QpdfError{kind, std::move(detail), code};
}

// qpdf reads its job from a file it can seek in (a pipe will not do): a memory file, never on
// disk, that becomes its standard input.
std::expected<platform::UniqueFd, QpdfError> job_file(const nlohmann::json& job) {
  std::string text;
  try {
    text = job.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
  } catch (const nlohmann::json::exception&) {
    return std::unexpected(error_of(Kind::start_failed, "stream did not contain valid UTF-8"));
  }
  platform::UniqueFd fd(::memfd_create("qpdf-job", MFD_CLOEXEC));
  if (!fd) return std::unexpected(error_of(Kind::start_failed, platform::os_error_text(errno)));
  std::string_view left = text;
  while (!left.empty()) {
    const ssize_t written = ::write(fd.get(), left.data(), left.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) {
      return std::unexpected(error_of(Kind::start_failed, platform::os_error_text(errno)));
    }
    left.remove_prefix(static_cast<std::size_t>(written));
  }
  // Read from the start whether qpdf opens it anew or reads the descriptor it was given.
  if (::lseek(fd.get(), 0, SEEK_SET) != 0) {
    return std::unexpected(error_of(Kind::start_failed, platform::os_error_text(errno)));
  }
  return fd;
}

// A path as qpdf should open it: absolute, so that nothing in it can look like qpdf's own syntax
// (qpdf takes an empty name for an empty document of its own). A pipe or a device is refused
// before qpdf would wait on it or read it without end.
std::expected<std::string, QpdfError> input_path(const std::string& path) {
  if (path.empty()) {
    return std::unexpected(error_of(Kind::no_input_file, platform::os_error_text(ENOENT)));
  }
  if (auto refused = platform::refuse_non_regular_file(path); !refused) {
    return std::unexpected(error_of(Kind::no_input_file, refused.error().text()));
  }
  std::error_code error;
  const fs::path absolute = fs::absolute(path, error);
  if (error) return std::unexpected(error_of(Kind::no_input_file, platform::os_error_text(error)));
  return absolute.string();
}

struct Ended {
  platform::ExitCode exit_code;
  std::string err;
};

// The size of the file at `path` (links followed); 0 when it cannot be looked at, which qpdf then
// reports in its own words.
std::uint64_t size_of(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
}

// Runs qpdf with `job` on `pdf_path` and waits for its end within the time limit for that file.
std::expected<Ended, QpdfError> run_job(const std::string& tool, const std::string& pdf_path,
                                        const nlohmann::json& job, const QpdfLimits& limits) {
  const auto time_limit = limits.time_limit_for(size_of(pdf_path));
  auto input = job_file(job);
  if (!input) return std::unexpected(input.error());
  auto child = platform::ChildProcess::start(tool, {"--job-json-file=/dev/stdin"},
                                             {.standard_input = input->get()});
  if (!child) return std::unexpected(error_of(Kind::start_failed, child.error()));
  input->reset();
  auto ended = child->wait_with_output(time_limit);
  if (!ended) return std::unexpected(error_of(Kind::wait_failed, ended.error()));
  if (ended->timed_out) {
    const auto seconds = std::chrono::ceil<std::chrono::seconds>(time_limit).count();
    return std::unexpected(error_of(Kind::timed_out, std::to_string(seconds)));
  }
  return Ended{ended->exit_code, std::move(ended->err)};
}

}  // namespace

std::string qpdf_error_text(const QpdfError& error) {
  switch (error.kind) {
    case Kind::not_found:
      return "qpdfが見つかりません。resources/qpdf/ にqpdfを配置してください。";
    case Kind::decrypt_failed:
      return "qpdf復号に失敗: " + error.detail;
    case Kind::no_input_file:
    case Kind::start_failed:
      return "qpdfの起動に失敗: " + error.detail;
    case Kind::wait_failed:
      return "qpdfの待機に失敗: " + error.detail;
    case Kind::timed_out:
      return "qpdfがタイムアウトしました（" + error.detail + "秒）";
    case Kind::encrypt_failed: {
      const std::string code =
          error.exit_code ? "Some(" + std::to_string(*error.exit_code) + ")" : "None";
      return "qpdfが失敗しました (code: " + code + "): " + error.detail;
    }
    case Kind::read_failed:
      return "復号ファイルの読み込みに失敗: " + error.detail;
    case Kind::replace_failed:
      return error.detail;
  }
  return error.detail;
}

std::chrono::milliseconds QpdfLimits::time_limit_for(std::uint64_t file_size) const {
  return floor + std::chrono::seconds(file_size / std::max<std::uint64_t>(bytes_per_second, 1));
}

ResourceDir executable_resource_dir() {
  auto dir = platform::executable_dir();
  if (!dir) return std::nullopt;
  return *dir;
}

std::expected<std::string, QpdfError> find_qpdf(const ResourceDir& resources) {
  if (resources) {
    const fs::path beside = *resources / "resources" / "qpdf" / "qpdf";
    if (has_file_information(beside)) return beside.string();
  }
  const fs::path relative = fs::path("resources") / "qpdf" / "qpdf";
  if (has_file_information(relative)) return relative.string();
  return std::unexpected(error_of(Kind::not_found));
}

std::expected<std::vector<std::uint8_t>, QpdfError> qpdf_decrypt(const ResourceDir& resources,
                                                                 const std::string& pdf_path,
                                                                 const std::string& password,
                                                                 const QpdfLimits& limits) {
  auto tool = find_qpdf(resources);
  if (!tool) return std::unexpected(tool.error());
  auto input = input_path(pdf_path);
  if (!input) return std::unexpected(input.error());
  auto folder = platform::private_temp_dir();
  if (!folder) return std::unexpected(error_of(Kind::start_failed, folder.error()));
  // The unprotected copy is made as a replacement that is never committed: a new file readable by
  // this user only, named "mervane_decrypt_<pid>.pdf" (no link planted at that name is followed),
  // removed on every way out of this call; making it removes the copies of processes that ended
  // without removing theirs.
  platform::ReplaceOptions copy_options;
  copy_options.new_file_mode = 0600;
  copy_options.temp_prefix = "mervane_decrypt_";
  copy_options.temp_suffix = ".pdf";
  auto copy = platform::FileReplacement::begin(*folder / "mervane_decrypt.pdf", copy_options);
  if (!copy) return std::unexpected(error_of(Kind::start_failed, copy.error().text()));
  const std::string output = copy->temp_path().string();

  const nlohmann::json job = {
      {"inputFile", *input}, {"password", password}, {"decrypt", ""}, {"outputFile", output}};
  auto ended = run_job(*tool, *input, job, limits);
  if (!ended) return std::unexpected(ended.error());
  if (ended->exit_code != 0) {
    return std::unexpected(
        error_of(Kind::decrypt_failed, trim(common::to_valid_utf8(ended->err)), ended->exit_code));
  }
  auto bytes = platform::read_whole_file(output);
  if (!bytes) return std::unexpected(error_of(Kind::read_failed, bytes.error()));
  return std::move(*bytes);
}

std::expected<void, QpdfError> qpdf_encrypt(const ResourceDir& resources,
                                            const std::string& pdf_path,
                                            const std::string& password, const QpdfLimits& limits) {
  auto tool = find_qpdf(resources);
  if (!tool) return std::unexpected(tool.error());
  auto input = input_path(pdf_path);
  if (!input) return std::unexpected(input.error());
  // The file is checked (a regular file that may be written) before qpdf runs.
  auto protected_file = platform::FileReplacement::begin(*input);
  if (!protected_file) {
    return std::unexpected(
        error_of(Kind::replace_failed, overwrite_failure_text(protected_file.error())));
  }
  const nlohmann::json job = {{"inputFile", *input},
                              {"outputFile", protected_file->temp_path().string()},
                              {"encrypt",
                               {{"userPassword", password},
                                {"ownerPassword", password},
                                {"256bit", nlohmann::json::object()}}}};
  auto ended = run_job(*tool, *input, job, limits);
  if (!ended) return std::unexpected(ended.error());
  if (ended->exit_code != 0) {
    // qpdf's own words only when they are text.
    const std::string text = common::is_valid_utf8(ended->err) ? trim(ended->err) : std::string();
    return std::unexpected(error_of(Kind::encrypt_failed, text, ended->exit_code));
  }
  if (auto committed = protected_file->commit(); !committed) {
    return std::unexpected(
        error_of(Kind::replace_failed, overwrite_failure_text(committed.error())));
  }
  return {};
}

}  // namespace mervane::pdf
