#include "lib/invoke_handler.hpp"

#include "lib/command_body.hpp"

namespace mervane::lib {
namespace {

using enum ArgKind;
using shell::Runs;

constexpr ArgSpec kPath[] = {{"path", path}};
constexpr ArgSpec kRefresh[] = {{"oldPath", optional_path}, {"newPath", path}};
constexpr ArgSpec kPdfPassword[] = {{"pdfPath", path}, {"password", text}};
constexpr ArgSpec kExport[] = {{"pageSources", page_sources}, {"outputPath", path}};
constexpr ArgSpec kOverwrite[] = {{"originalPath", path}, {"pageSources", page_sources}};
constexpr ArgSpec kImage[] = {{"imageBase64", text}};
constexpr ArgSpec kImages[] = {{"imagesBase64", text_list}};
constexpr ArgSpec kRaw[] = {{"raw", text}};
constexpr ArgSpec kConfig[] = {{"config", config}};
constexpr ArgSpec kIndexPages[] = {{"pages", index_text_pairs}};
constexpr ArgSpec kTextPages[] = {{"pages", text_text_pairs}};
constexpr ArgSpec kDefaultName[] = {{"defaultName", path}};  // a file name
constexpr ArgSpec kUrl[] = {{"url", text}};

constexpr CommandSpec kCommands[] = {
    {"load_pdf", Runs::main, kPath},
    {"read_pdf_base64", Runs::main, kPath},
    {"refresh_pdf_cache", Runs::main, kRefresh},
    {"decrypt_pdf_to_cache", Runs::main, kPdfPassword},
    {"clear_pdf_cache", Runs::main, {}},
    {"export_pdf", Runs::main, kExport},
    {"overwrite_pdf", Runs::main, kOverwrite},
    {"encrypt_pdf", Runs::main, kPdfPassword},
    {"run_ocr", Runs::main, kImage},
    {"run_ocr_batch", Runs::main, kImages},
    {"correct_ocr_result", Runs::main, kRaw},
    {"check_ocr", Runs::main, {}},
    {"get_sort_config", Runs::main, {}},
    {"save_sort_config", Runs::main, kConfig},
    {"export_config", Runs::main, kPath},
    {"import_config", Runs::main, kPath},
    {"sort_pages", Runs::main, kIndexPages},
    {"check_unclassified", Runs::main, kTextPages},
    {"get_page_rule_matches", Runs::main, kTextPages},
    {"open_file_dialog", Runs::task, {}},
    {"save_file_dialog", Runs::task, kDefaultName},
    {"open_json_dialog", Runs::task, {}},
    {"save_json_dialog", Runs::task, kDefaultName},
    {"resolve_update_proxy", Runs::main, kUrl},
    {"debug_proxy_detection", Runs::main, kUrl},
    {"diagnose_update_connection", Runs::task, {}},
};

const CommandSpec* find_command(std::string_view name) {
  for (const auto& spec : kCommands) {
    if (spec.name == name) return &spec;
  }
  return nullptr;
}

shell::CommandResult run_command(const CommandSpec& spec, const shell::CallArguments& arguments,
                                 shell::AppHandle& app) {
  auto args = read_command_args(spec.name, arguments, spec.args);
  if (!args) return std::unexpected(args.error());
  CommandBody body = find_command_body(spec.name);
  if (body == nullptr) {
    return std::unexpected("Command " + std::string(spec.name) + " is not available in this build");
  }
  return body(*args, app);
}

}  // namespace

std::span<const CommandSpec> command_table() {
  return kCommands;
}

bool invoke_handler(shell::PageCall& call, shell::Reply& reply, shell::AppHandle& app) {
  const CommandSpec* spec = find_command(call.name);
  if (spec == nullptr) return false;
  if (spec->runs == Runs::task) {
    app.spawn_task([spec, arguments = std::move(call.arguments), reply = std::move(reply), &app]() {
      reply(run_command(*spec, arguments, app));
    });
    return true;
  }
  reply(run_command(*spec, call.arguments, app));
  return true;
}

}  // namespace mervane::lib
