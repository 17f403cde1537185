// The shape of a command body: it gets its arguments already read (see command_args.hpp) and the
// application, and answers the compact JSON text of its result or an error text. Each has its row
// in the command table (invoke_handler.cpp).
#pragma once

#include "lib/command_args.hpp"
#include "shell/app_handle.hpp"
#include "shell/ui_call.hpp"

namespace mervane::lib {

using CommandBody = shell::CommandResult (*)(const CommandArgs& args, shell::AppHandle& app);

}  // namespace mervane::lib
