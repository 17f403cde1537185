// The registration table of command bodies: one line per command whose body exists. A command of
// the dispatcher's table without a line here answers "Command <name> is not available in this
// build" (after its arguments were read). To add a body: put it in a file of its own in this
// folder (signature: see command_body.hpp), declare it in its header, add one line below.
#include <array>
#include <utility>

#include "lib/command_body.hpp"
#include "lib/dialog_commands.hpp"
#include "lib/ocr_commands.hpp"
#include "lib/pdf_commands.hpp"
#include "lib/rule_commands.hpp"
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

    // PDF cache and PDF commands
    {"load_pdf", load_pdf_command},
    {"read_pdf_base64", read_pdf_base64_command},
    {"refresh_pdf_cache", refresh_pdf_cache_command},
    {"decrypt_pdf_to_cache", decrypt_pdf_to_cache_command},
    {"clear_pdf_cache", clear_pdf_cache_command},
    {"export_pdf", export_pdf_command},
    {"overwrite_pdf", overwrite_pdf_command},
    {"encrypt_pdf", encrypt_pdf_command},

    // OCR commands
    {"run_ocr", run_ocr_command},
    {"run_ocr_batch", run_ocr_batch_command},
    {"correct_ocr_result", correct_ocr_result_command},
    {"check_ocr", check_ocr_command},

    // Rule commands
    {"sort_pages", sort_pages_command},
    {"check_unclassified", check_unclassified_command},
    {"get_page_rule_matches", get_page_rule_matches_command},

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
