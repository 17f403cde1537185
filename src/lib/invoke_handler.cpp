/*
 * Routes a page call by name through one constant table: the row gives the argument specs, the
 * body and the way the command runs. Arguments are read first, and the body is entered only when
 * all of them could be read; its result or the error text then goes to the reply. In-order
 * commands do this on the calling thread, task commands inside a spawned task. Two compile-time
 * checks keep the table usable without checks at run time.
 */
#include "lib/invoke_handler.hpp"

#include <algorithm>
#include <span>
#include <string_view>

#include "lib/command_args.hpp"
#include "lib/command_body.hpp"
#include "lib/dialog_commands.hpp"
#include "lib/ocr_commands.hpp"
#include "lib/pdf_commands.hpp"
#include "lib/rule_commands.hpp"
#include "lib/settings_commands.hpp"
#include "lib/update_commands.hpp"

namespace mervane::lib {
namespace {

using enum ArgKind;
using shell::Runs;

// Holds only views and a function pointer. The names and spec arrays have static storage, so a row
// can be used from any thread for the whole run.
struct Command {
  std::string_view name;
  Runs runs;
  std::span<const ArgSpec> args;  // in reading order
  CommandBody body;
};

// The keys are the link to the bodies: a body asks for its argument with the same text, as in
// args.text("path"), so a key renamed here must be renamed there too.
constexpr ArgSpec kPath[] = {{"path", path}};
// The order decides which error is reported: if both are bad, the page hears about oldPath. An
// absent oldPath is fine, an absent newPath is not.
constexpr ArgSpec kRefresh[] = {{"oldPath", optional_path}, {"newPath", path}};
constexpr ArgSpec kPdfPassword[] = {{"pdfPath", path}, {"password", password}};
constexpr ArgSpec kExport[] = {{"pageSources", page_sources}, {"outputPath", path}};
constexpr ArgSpec kOverwrite[] = {{"originalPath", path}, {"pageSources", page_sources}};
constexpr ArgSpec kImage[] = {{"imageBase64", text}};
constexpr ArgSpec kImages[] = {{"imagesBase64", text_list}};
constexpr ArgSpec kRaw[] = {{"raw", text}};
constexpr ArgSpec kConfig[] = {{"config", config}};
// Same key as in the next array but another kind: here each page is paired with a number, there
// with a text. The body must use the matching accessor.
constexpr ArgSpec kIndexPages[] = {{"pages", index_text_pairs}};
constexpr ArgSpec kTextPages[] = {{"pages", text_text_pairs}};
constexpr ArgSpec kDefaultName[] = {{"defaultName", path}};  // a file name
// The folder may be left out, and the body then passes none on to the dialog.
constexpr ArgSpec kSavePdfDialog[] = {{"defaultName", path}, {"defaultFolder", optional_path}};
constexpr ArgSpec kUrl[] = {{"url", text}};

// Every command of the program, one row each. To add one: write its body in a file of this folder
// (signature: command_body.hpp), declare it in that file's header, add its row here.
constexpr Command kCommands[] = {
    // PDF cache and PDF files
    {"load_pdf", Runs::in_order, kPath, load_pdf_command},
    {"read_pdf_base64", Runs::in_order, kPath, read_pdf_base64_command},
    {"read_pdf_bytes", Runs::in_order, kPath, read_pdf_bytes_command},
    {"refresh_pdf_cache", Runs::in_order, kRefresh, refresh_pdf_cache_command},
    {"decrypt_pdf_to_cache", Runs::in_order, kPdfPassword, decrypt_pdf_to_cache_command},
    {"clear_pdf_cache", Runs::in_order, {}, clear_pdf_cache_command},
    {"export_pdf", Runs::in_order, kExport, export_pdf_command},
    {"overwrite_pdf", Runs::in_order, kOverwrite, overwrite_pdf_command},
    {"encrypt_pdf", Runs::in_order, kPdfPassword, encrypt_pdf_command},
    // OCR
    {"run_ocr", Runs::in_order, kImage, run_ocr_command},
    {"run_ocr_batch", Runs::in_order, kImages, run_ocr_batch_command},
    {"correct_ocr_result", Runs::in_order, kRaw, correct_ocr_result_command},
    {"check_ocr", Runs::in_order, {}, check_ocr_command},
    // Settings
    {"get_sort_config", Runs::in_order, {}, get_sort_config_command},
    {"save_sort_config", Runs::in_order, kConfig, save_sort_config_command},
    {"export_config", Runs::in_order, kPath, export_config_command},
    {"import_config", Runs::in_order, kPath, import_config_command},
    // Sort rules
    {"sort_pages", Runs::in_order, kIndexPages, sort_pages_command},
    {"check_unclassified", Runs::in_order, kTextPages, check_unclassified_command},
    {"get_page_rule_matches", Runs::in_order, kTextPages, get_page_rule_matches_command},
    // File dialogs: a task each, since a dialog may stay open for minutes
    {"open_file_dialog", Runs::task, {}, open_file_dialog_command},
    {"save_file_dialog", Runs::task, kSavePdfDialog, save_file_dialog_command},
    {"open_json_dialog", Runs::task, {}, open_json_dialog_command},
    {"save_json_dialog", Runs::task, kDefaultName, save_json_dialog_command},
    // Update proxy and the connection diagnostic
    {"resolve_update_proxy", Runs::in_order, kUrl, resolve_update_proxy_command},
    {"debug_proxy_detection", Runs::in_order, kUrl, debug_proxy_detection_command},
    {"diagnose_update_connection", Runs::task, {}, diagnose_update_connection_command},
};

// run_command calls the body without testing it, so a null one must not get past compilation.
static_assert(std::ranges::none_of(kCommands, [](const Command& c) { return c.body == nullptr; }),
              "every command has a body");
// The lookup stops at the first match, so a second row of the same name could never run.
static_assert(
    [] {
      for (std::size_t i = 0; i < std::size(kCommands); ++i) {
        // Starting at i + 1 compares each pair once and no row with itself.
        for (std::size_t j = i + 1; j < std::size(kCommands); ++j) {
          if (kCommands[i].name == kCommands[j].name) return false;
        }
      }
      return true;
    }(),
    "every command name appears once");

// Returns a pointer into the static table, which therefore stays valid in a task that starts after
// the call has returned; null means an unknown name.
const Command* find_command(std::string_view name) {
  for (const auto& command : kCommands) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

// Shared by both ways of running, so a bad argument gives the same error text in either.
shell::CommandResult run_command(const Command& command, const shell::CallArguments& arguments,
                                 shell::AppHandle& app) {
  auto args = read_command_args(command.name, arguments, command.args);
  if (!args) return std::unexpected(args.error());
  return command.body(*args, app);
}

}  // namespace

bool invoke_handler(shell::UiCall& call, shell::Reply& reply, shell::AppHandle& app) {
  const Command* command = find_command(call.name);
  // Nothing has been moved out of the call or the reply yet, so the caller can still answer it by
  // other means.
  if (command == nullptr) return false;
  if (command->runs == Runs::task) {
    // The task may run after this function has returned, so it takes over the arguments and the
    // reply by move. The application is held by reference and must outlive the task. Argument
    // reading happens inside the task as well, so even a bad argument is answered from there.
    app.spawn_task([command, arguments = std::move(call.arguments), reply = std::move(reply),
                    &app]() { reply(run_command(*command, arguments, app)); });
    return true;
  }
  // Blocks the calling thread until the body has finished, which suits short commands and keeps
  // cache and settings changes in call order.
  reply(run_command(*command, call.arguments, app));
  return true;
}

}  // namespace mervane::lib
