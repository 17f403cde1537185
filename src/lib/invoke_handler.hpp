// The program's own commands and `invoke_handler`, which the start-up registers as the shell's
// dispatcher.
#pragma once

#include "shell/app_handle.hpp"
#include "shell/plugin.hpp"
#include "shell/ui_call.hpp"

namespace mervane::lib {

// Answers false for a name that is not one of the program's commands (exact, case-sensitive);
// otherwise answers the call, at once for an in-order command (on the channel's command thread,
// which delivers the program's calls one at a time), from a task for a task command, and returns
// true.
bool invoke_handler(shell::UiCall& call, shell::Reply& reply, shell::AppHandle& app);

}  // namespace mervane::lib
