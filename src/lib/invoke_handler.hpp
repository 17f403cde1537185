// The program's own commands: the table of the 26 names with where each runs and the arguments
// it reads, and `invoke_handler`, which the start-up registers as the shell's dispatcher.
#pragma once

#include <span>
#include <string_view>

#include "lib/command_args.hpp"
#include "shell/app_handle.hpp"
#include "shell/page_call.hpp"
#include "shell/plugin.hpp"

namespace mervane::lib {

struct CommandSpec {
  std::string_view name;
  shell::Runs runs;
  std::span<const ArgSpec> args;  // in reading order
};

// The 26 commands.
std::span<const CommandSpec> command_table();

// Answers false for a name that is not one of the 26 (exact, case-sensitive); otherwise answers
// the call, at once for a "main" command (on the channel's command thread, which delivers the
// program's calls one at a time), from a task for a "task" command, and returns true.
bool invoke_handler(shell::PageCall& call, shell::Reply& reply, shell::AppHandle& app);

}  // namespace mervane::lib
