/*
 * Starts the application again in the same process: the original arguments are read back from
 * /proc, and execv loads the executable at the path running_application recorded.
 */
#include "updater/restart.hpp"

#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>

#include "platform/os_error.hpp"
#include "updater/package_install.hpp"

namespace mervane::updater {

std::vector<std::string> startup_arguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string raw{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::vector<std::string> arguments;
  std::string::size_type start = 0;
  // Each argument ends in a NUL: "app\0\0" gives "app" and an empty argument, and the last NUL
  // ends the loop.
  while (start < raw.size()) {
    const auto end = raw.find('\0', start);
    arguments.push_back(raw.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return arguments;
}

std::expected<void, std::string> restart_process(const std::filesystem::path& executable,
                                                 const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  // The pointers borrow from `arguments`, which outlives the call.
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  // An unreadable command line yields no arguments, but a program expects its name in argv[0].
  if (argv.empty()) argv.push_back(const_cast<char*>(executable.c_str()));
  argv.push_back(nullptr);
  execv(executable.c_str(), argv.data());
  return std::unexpected("cannot restart the application: " + platform::os_error_text(errno));
}

std::expected<void, std::string> restart_application() {
  const auto& target = running_application();
  return restart_process(target.app_dir / target.executable_name, startup_arguments());
}

}  // namespace mervane::updater
