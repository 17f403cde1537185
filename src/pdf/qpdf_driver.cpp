#include "pdf/qpdf_driver.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "common/utf8.hpp"
#include "pdf/pdf_loader.hpp"
#include "platform/child_process.hpp"
#include "platform/executable.hpp"
#include "platform/folders.hpp"
#include "platform/os_error.hpp"

namespace mervane::pdf {
namespace {

namespace fs = std::filesystem;

const char kNotFound[] = "qpdfが見つかりません。resources/qpdf/ にqpdfを配置してください。";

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

std::string exit_code_text(platform::ExitCode code) {
  return code ? "Some(" + std::to_string(*code) + ")" : "None";
}

}  // namespace

ResourceDir executable_resource_dir() {
  auto dir = platform::executable_dir();
  if (!dir) return std::nullopt;
  return *dir;
}

std::expected<std::string, std::string> find_qpdf(const ResourceDir& resources) {
  if (resources) {
    const fs::path beside = *resources / "resources" / "qpdf" / "qpdf";
    if (has_file_information(beside)) return beside.string();
  }
  const fs::path relative = fs::path("resources") / "qpdf" / "qpdf";
  if (has_file_information(relative)) return relative.string();
  return std::unexpected(kNotFound);
}

std::expected<std::vector<std::uint8_t>, std::string> qpdf_decrypt(const ResourceDir& resources,
                                                                   const std::string& pdf_path,
                                                                   const std::string& password) {
  auto tool = find_qpdf(resources);
  if (!tool) return std::unexpected(tool.error());
  auto folder = platform::private_temp_dir();
  if (!folder) return std::unexpected("qpdfの起動に失敗: " + folder.error());
  const std::string output =
      (*folder / ("mervane_decrypt_" + std::to_string(platform::process_id()) + ".pdf")).string();

  // Created here, readable by this user only; qpdf writes into it and keeps the mode.
  ::unlink(output.c_str());
  const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return std::unexpected("qpdfの起動に失敗: " + platform::os_error_text(errno));
  ::close(fd);

  auto child =
      platform::ChildProcess::start(*tool, {"--decrypt", "--password-file=-", pdf_path, output});
  if (!child) {
    ::unlink(output.c_str());
    return std::unexpected("qpdfの起動に失敗: " + child.error());
  }
  child->send_input(password + "\n");
  auto ended = child->wait_with_output();
  if (!ended) {
    ::unlink(output.c_str());
    return std::unexpected("qpdfの起動に失敗: " + ended.error());
  }
  if (ended->exit_code != 0) {
    ::unlink(output.c_str());
    return std::unexpected("qpdf復号に失敗: " + trim(common::to_valid_utf8(ended->err)));
  }
  auto bytes = read_file_bytes(output);
  ::unlink(output.c_str());
  if (!bytes) {
    // read_file_bytes names its own stage; this stage has a text of its own.
    const std::string prefix = "ファイル読み込みに失敗: ";
    return std::unexpected("復号ファイルの読み込みに失敗: " + bytes.error().substr(prefix.size()));
  }
  return bytes;
}

std::expected<void, std::string> qpdf_encrypt(const ResourceDir& resources,
                                              const std::string& pdf_path,
                                              const std::string& password,
                                              const EncryptLimits& limits) {
  auto tool = find_qpdf(resources);
  if (!tool) return std::unexpected(tool.error());
  // "@-" makes qpdf read the rest of its arguments, one a line, from standard input.
  auto child = platform::ChildProcess::start(*tool, {pdf_path, "--replace-input", "@-"});
  if (!child) return std::unexpected("qpdfの起動に失敗: " + child.error());
  child->send_input("--encrypt\n" + password + "\n" + password + "\n256\n--\n");

  const auto started = std::chrono::steady_clock::now();
  for (;;) {
    auto state = child->try_wait();
    if (!state) return std::unexpected("qpdfの待機に失敗: " + state.error());
    if (*state) {
      const platform::ExitCode code = **state;
      if (code == 0) return {};
      auto err = child->read_error_to_end();
      const std::string text = err && common::is_valid_utf8(*err) ? trim(*err) : std::string();
      return std::unexpected("qpdfが失敗しました (code: " + exit_code_text(code) + "): " + text);
    }
    if (std::chrono::steady_clock::now() - started > limits.time_limit) {
      child->terminate();
      return std::unexpected("qpdfがタイムアウトしました（30秒）");
    }
    std::this_thread::sleep_for(limits.poll_interval);
  }
}

}  // namespace mervane::pdf
