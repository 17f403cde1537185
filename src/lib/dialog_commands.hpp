// The four file-dialog commands: a PDF to open or to write, a settings file to import or to
// export to. Each shows one native dialog with one filter and answers the chosen path, or null
// when the user cancelled. They run as tasks, never on the main thread.
#pragma once

#include <string>

#include "lib/command_body.hpp"
#include "shell/file_dialogs.hpp"

namespace mervane::lib {

shell::CommandResult open_file_dialog_command(const CommandArgs& args, shell::AppHandle& app);
shell::CommandResult save_file_dialog_command(const CommandArgs& args, shell::AppHandle& app);
shell::CommandResult open_json_dialog_command(const CommandArgs& args, shell::AppHandle& app);
shell::CommandResult save_json_dialog_command(const CommandArgs& args, shell::AppHandle& app);

// The path text of a chosen item: a path as UTF-8 (invalid bytes become U+FFFD); a "file" URL
// with an empty host or "localhost" as its decoded path; any other URL as "".
std::string dialog_item_path_text(const shell::FileDialogItem& item);

}  // namespace mervane::lib
