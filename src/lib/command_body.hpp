// The shape of a command body: it gets its arguments already read (see command_args.hpp) and the
// application, and answers the compact JSON text of its result or an error text. Bodies are
// registered by name in command_bodies.cpp.
#pragma once

#include <string_view>

#include "lib/command_args.hpp"
#include "shell/app_handle.hpp"
#include "shell/page_call.hpp"

namespace mervane::lib {

using CommandBody = shell::CommandResult (*)(const CommandArgs& args, shell::AppHandle& app);

// The registered body of a command of the table, or null while its body has not landed.
CommandBody find_command_body(std::string_view name);

}  // namespace mervane::lib
