// The page's PDF commands: page counts, file bytes for the page's renderer through the PDF cache,
// decryption into the cache, export, overwrite and protection.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "config/records.hpp"
#include "lib/command_body.hpp"
#include "lib/pdf_cache.hpp"
#include "pdf/qpdf_driver.hpp"

namespace mervane::lib {

// The page count of the bytes a save takes `path`'s pages from: the cached ones (the decrypted
// copy of a protected file) when there are any, else the file's. An error says the file cannot be
// saved from.
std::expected<std::uint64_t, std::string> load_pdf(const std::string& path, PdfCache& cache);
std::expected<std::string, std::string> read_pdf_base64(const std::string& path, PdfCache& cache);
std::expected<void, std::string> refresh_pdf_cache(const std::optional<std::string>& old_path,
                                                   const std::string& new_path, PdfCache& cache);
std::expected<void, std::string> decrypt_pdf_to_cache(const pdf::ResourceDir& app,
                                                      const std::string& pdf_path,
                                                      const std::string& password, PdfCache& cache);
std::expected<void, std::string> clear_pdf_cache(PdfCache& cache);
std::expected<void, std::string> export_pdf(const std::vector<config::PageSource>& page_sources,
                                            const std::string& output_path, PdfCache& cache);
std::expected<void, std::string> overwrite_pdf(const std::string& original_path,
                                               const std::vector<config::PageSource>& page_sources,
                                               PdfCache& cache);
std::expected<void, std::string> encrypt_pdf(const pdf::ResourceDir& app,
                                             const std::string& pdf_path,
                                             const std::string& password);

// The dispatcher's adapters: arguments in, compact JSON out; the cache is the application's.
shell::CommandResult load_pdf_command(const CommandArgs& args, shell::AppHandle& app);
shell::CommandResult read_pdf_base64_command(const CommandArgs& args, shell::AppHandle& app);
// The same bytes as read_pdf_base64, as they are: the page asks for them raw (no Base64, no JSON).
shell::CommandResult read_pdf_bytes_command(const CommandArgs& args, shell::AppHandle& app);
shell::CommandResult refresh_pdf_cache_command(const CommandArgs& args, shell::AppHandle& app);
shell::CommandResult decrypt_pdf_to_cache_command(const CommandArgs& args, shell::AppHandle& app);
shell::CommandResult clear_pdf_cache_command(const CommandArgs& args, shell::AppHandle& app);
shell::CommandResult export_pdf_command(const CommandArgs& args, shell::AppHandle& app);
shell::CommandResult overwrite_pdf_command(const CommandArgs& args, shell::AppHandle& app);
shell::CommandResult encrypt_pdf_command(const CommandArgs& args, shell::AppHandle& app);

}  // namespace mervane::lib
