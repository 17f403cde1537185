// The process's command-line arguments, program path first, without the flags that belong to the
// shell itself (--automation), so "the first argument" is always the user's.
#pragma once

#include <string>
#include <vector>

namespace mervane::startup {

inline constexpr std::string_view kAutomationFlag = "--automation";

// Called once by main with the arguments as given.
void init_process_args(int argc, char** argv);

std::vector<std::string> collect_process_args();

// Whether the arguments hold the automation flag.
bool automation_requested();

}  // namespace mervane::startup
