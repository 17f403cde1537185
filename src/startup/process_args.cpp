/*
 * Keeps one process-wide copy of the command line behind a mutex. It is stored unfiltered, so
 * automation_requested() can still find the flag that collect_process_args() leaves out of its
 * copy.
 */
#include "startup/process_args.hpp"

#include <mutex>

namespace mervane::startup {
namespace {

struct Args {
  std::vector<std::string> all;
  std::mutex mutex;
};

Args& args() {
  static Args instance;
  return instance;
}

}  // namespace

void init_process_args(int argc, char** argv) {
  std::lock_guard lock(args().mutex);
  args().all.assign(argv, argv + argc);
}

std::vector<std::string> collect_process_args() {
  std::lock_guard lock(args().mutex);
  std::vector<std::string> out;
  for (std::size_t i = 0; i < args().all.size(); ++i) {
    // Index 0 is the program path and is kept whatever it says, so the result keeps its first
    // element for callers that replace it.
    if (i > 0 && args().all[i] == kAutomationFlag) continue;
    out.push_back(args().all[i]);
  }
  return out;
}

bool automation_requested() {
  std::lock_guard lock(args().mutex);
  for (std::size_t i = 1; i < args().all.size(); ++i) {
    if (args().all[i] == kAutomationFlag) return true;
  }
  return false;
}

}  // namespace mervane::startup
