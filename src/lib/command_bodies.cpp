// The registration table of command bodies: one line per command whose body exists. A command of
// the dispatcher's table without a line here answers "Command <name> is not available in this
// build" (after its arguments were read). To add a body: put it in a file of its own in this
// folder (signature: see command_body.hpp), declare it in its header, add one line below.
#include <array>
#include <utility>

#include "lib/command_body.hpp"
#include "lib/dialog_commands.hpp"
#include "lib/settings_commands.hpp"
#include "lib/update_commands.hpp"

namespace mervane::lib {
namespace {

constexpr std::pair<std::string_view, CommandBody> kBodies[] = {
    // Settings
    {"get_sort_config", get_sort_config_command},
    {"save_sort_config", save_sort_config_command},
    {"export_config", export_config_command},
    {"import_config", import_config_command},

    // File dialogs
    {"open_file_dialog", open_file_dialog_command},
    {"save_file_dialog", save_file_dialog_command},
    {"open_json_dialog", open_json_dialog_command},
    {"save_json_dialog", save_json_dialog_command},

    // PDF cache and PDF commands: load_pdf, read_pdf_base64, refresh_pdf_cache,
    // decrypt_pdf_to_cache, clear_pdf_cache, export_pdf, overwrite_pdf, encrypt_pdf

    // OCR commands: run_ocr, run_ocr_batch, correct_ocr_result, check_ocr

    // Rule commands: sort_pages, check_unclassified, get_page_rule_matches

    // Update proxy
    {"resolve_update_proxy", resolve_update_proxy_command},
    {"debug_proxy_detection", debug_proxy_detection_command},

    // Connection diagnostic
    {"diagnose_update_connection", diagnose_update_connection_command},
};

}  // namespace

CommandBody find_command_body(std::string_view name) {
  for (const auto& [registered, body] : kBodies) {
    if (registered == name) return body;
  }
  return nullptr;
}

}  // namespace mervane::lib
