// The four settings commands. They keep nothing in memory: every call reads or writes the
// settings file.
#pragma once

#include "lib/command_body.hpp"

namespace mervane::lib {

shell::CommandResult get_sort_config_command(const CommandArgs& args, shell::AppHandle& app);
shell::CommandResult save_sort_config_command(const CommandArgs& args, shell::AppHandle& app);
shell::CommandResult export_config_command(const CommandArgs& args, shell::AppHandle& app);
shell::CommandResult import_config_command(const CommandArgs& args, shell::AppHandle& app);

}  // namespace mervane::lib
