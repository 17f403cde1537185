#include "pdf/qpdf_driver.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <nlohmann/json.hpp>

#include "common/utf8.hpp"
#include "platform/executable.hpp"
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

// Runs qpdf with `job` and waits for its end within the time limit.
std::expected<Ended, QpdfError> run_job(const std::string& tool, const nlohmann::json& job,
                                        const QpdfLimits& limits) {
  auto input = job_file(job);
  if (!input) return std::unexpected(input.error());
  auto child = platform::ChildProcess::start(tool, {"--job-json-file=/dev/stdin"},
                                             {.standard_input = input->get()});
  if (!child) return std::unexpected(error_of(Kind::start_failed, child.error()));
  input->reset();
  auto ended = child->wait_with_output(limits.time_limit);
  if (!ended) return std::unexpected(error_of(Kind::wait_failed, ended.error()));
  if (ended->timed_out) return std::unexpected(error_of(Kind::timed_out));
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
      return "qpdfがタイムアウトしました（30秒）";
    case Kind::encrypt_failed: {
      const std::string code =
          error.exit_code ? "Some(" + std::to_string(*error.exit_code) + ")" : "None";
      return "qpdfが失敗しました (code: " + code + "): " + error.detail;
    }
    case Kind::read_failed:
      return "復号ファイルの読み込みに失敗: " + error.detail;
  }
  return error.detail;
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
  const std::string output =
      (*folder / ("mervane_decrypt_" + std::to_string(platform::process_id()) + ".pdf")).string();

  // Created here, readable by this user only; qpdf writes into it and keeps the mode.
  ::unlink(output.c_str());
  if (!platform::UniqueFd(
          ::open(output.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600))) {
    return std::unexpected(error_of(Kind::start_failed, platform::os_error_text(errno)));
  }
  struct RemoveOutput {
    const std::string& path;
    ~RemoveOutput() { ::unlink(path.c_str()); }
  } remove_output{output};

  const nlohmann::json job = {
      {"inputFile", *input}, {"password", password}, {"decrypt", ""}, {"outputFile", output}};
  auto ended = run_job(*tool, job, limits);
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
  const nlohmann::json job = {{"inputFile", *input},
                              {"replaceInput", ""},
                              {"encrypt",
                               {{"userPassword", password},
                                {"ownerPassword", password},
                                {"256bit", nlohmann::json::object()}}}};
  auto ended = run_job(*tool, job, limits);
  if (!ended) return std::unexpected(ended.error());
  if (ended->exit_code == 0) return {};
  // qpdf's own words only when they are text.
  const std::string text = common::is_valid_utf8(ended->err) ? trim(ended->err) : std::string();
  return std::unexpected(error_of(Kind::encrypt_failed, text, ended->exit_code));
}

}  // namespace mervane::pdf
