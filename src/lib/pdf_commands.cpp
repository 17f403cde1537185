#include "lib/pdf_commands.hpp"

#include "common/base64.hpp"
#include "log/log.hpp"
#include "pdf/export_pages.hpp"
#include "pdf/overwrite_with_backup.hpp"
#include "pdf/pdf_loader.hpp"

namespace mervane::lib {
namespace {

constexpr const char* kTarget = "app_lib";

// Runs `work` on the cache's map under its lock; a poisoned lock becomes the user's error text.
template <typename Work>
auto with_cache(PdfCache& cache, Work&& work) -> decltype(work(std::declval<pdf::CacheMap&>())) {
  auto result = cache.with(std::forward<Work>(work));
  if (!result) return std::unexpected("ロック取得に失敗: " + result.error());
  return std::move(*result);
}

// The one cache of the process. Never destroyed: a command still running on the command thread
// while the process exits must not find it gone.
PdfCache& pdf_cache() {
  static auto* cache = new PdfCache;
  return *cache;
}

// `encode` applied to the bytes the page should see for `path`: the cached ones, or the file's,
// which are cached from now on. The lock is held throughout, so the bytes cannot change under it.
template <typename Encode>
std::expected<std::string, std::string> with_pdf_bytes(const std::string& path, PdfCache& cache,
                                                       Encode&& encode) {
  return with_cache(cache, [&](pdf::CacheMap& files) -> std::expected<std::string, std::string> {
    auto entry = files.find(path);
    if (entry == files.end()) {
      auto bytes = pdf::read_file_bytes(path);
      if (!bytes) return std::unexpected(bytes.error());
      entry = files.emplace(path, std::move(*bytes)).first;
    }
    return encode(entry->second);
  });
}

shell::CommandResult null_or_error(const std::expected<void, std::string>& result) {
  if (!result) return std::unexpected(result.error());
  return std::string("null");
}

}  // namespace

std::expected<std::uint64_t, std::string> load_pdf(const std::string& path, PdfCache& cache) {
  using Count = std::expected<std::uint64_t, std::string>;
  // Counted under the lock, so the cached bytes cannot change meanwhile.
  auto cached = with_cache(
      cache, [&](pdf::CacheMap& files) -> std::expected<std::optional<Count>, std::string> {
        auto entry = files.find(path);
        if (entry == files.end()) return std::nullopt;
        return pdf::count_pdf_pages(path, entry->second);
      });
  if (!cached) return std::unexpected(cached.error());
  if (*cached) return **cached;
  return pdf::count_pdf_pages(path);
}

std::expected<std::string, std::string> read_pdf_base64(const std::string& path, PdfCache& cache) {
  return with_pdf_bytes(path, cache, common::encode_base64);
}

std::expected<void, std::string> refresh_pdf_cache(const std::optional<std::string>& old_path,
                                                   const std::string& new_path, PdfCache& cache) {
  return with_cache(cache, [&](pdf::CacheMap& files) -> std::expected<void, std::string> {
    if (old_path && files.erase(*old_path) > 0) {
      log::info(kTarget, "PDFキャッシュを無効化: " + *old_path);
    }
    auto bytes = pdf::read_file_bytes(new_path);
    if (!bytes) return std::unexpected(bytes.error());
    files.insert_or_assign(new_path, std::move(*bytes));
    log::info(kTarget, "PDFキャッシュを再構築: " + new_path);
    return {};
  });
}

std::expected<void, std::string> decrypt_pdf_to_cache(const pdf::ResourceDir& app,
                                                      const std::string& pdf_path,
                                                      const std::string& password,
                                                      PdfCache& cache) {
  // The unprotected copy is held whole, as a file read for the page is.
  if (auto size = pdf::check_pdf_size(pdf_path); !size) {
    return std::unexpected("ファイル読み込みに失敗: " + size.error());
  }
  // qpdf may take a while: it runs without the lock.
  auto plain = pdf::qpdf_decrypt(app, pdf_path, password);
  if (!plain) return std::unexpected(pdf::qpdf_error_text(plain.error()));
  return with_cache(cache, [&](pdf::CacheMap& files) -> std::expected<void, std::string> {
    files.insert_or_assign(pdf_path, std::move(*plain));
    log::info(kTarget, "復号済みPDFをキャッシュに格納: " + pdf_path);
    return {};
  });
}

std::expected<void, std::string> clear_pdf_cache(PdfCache& cache) {
  return with_cache(cache, [&](pdf::CacheMap& files) -> std::expected<void, std::string> {
    files.clear();
    log::info(kTarget, "PDFキャッシュをクリアしました");
    return {};
  });
}

std::expected<void, std::string> export_pdf(const std::vector<config::PageSource>& page_sources,
                                            const std::string& output_path, PdfCache& cache) {
  // The lock is held for the whole assembly, so the bytes it reads cannot change under it.
  return with_cache(cache, [&](pdf::CacheMap& files) {
    return pdf::export_pages(page_sources, output_path, files);
  });
}

std::expected<void, std::string> overwrite_pdf(const std::string& original_path,
                                               const std::vector<config::PageSource>& page_sources,
                                               PdfCache& cache) {
  return with_cache(cache, [&](pdf::CacheMap& files) {
    return pdf::overwrite_with_backup(original_path, page_sources, files);
  });
}

std::expected<void, std::string> encrypt_pdf(const pdf::ResourceDir& app,
                                             const std::string& pdf_path,
                                             const std::string& password) {
  auto encrypted = pdf::qpdf_encrypt(app, pdf_path, password);
  if (!encrypted) return std::unexpected(pdf::qpdf_error_text(encrypted.error()));
  return {};
}

shell::CommandResult load_pdf_command(const CommandArgs& args, shell::AppHandle&) {
  auto count = load_pdf(args.text("path"), pdf_cache());
  if (!count) return std::unexpected(count.error());
  return std::to_string(*count);
}

shell::CommandResult read_pdf_base64_command(const CommandArgs& args, shell::AppHandle&) {
  // Files of hundreds of megabytes: the reply is encoded in place as the JSON string it is.
  return with_pdf_bytes(args.text("path"), pdf_cache(), common::encode_base64_json_string);
}

shell::CommandResult read_pdf_bytes_command(const CommandArgs& args, shell::AppHandle&) {
  return with_pdf_bytes(args.text("path"), pdf_cache(), [](const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
  });
}

shell::CommandResult refresh_pdf_cache_command(const CommandArgs& args, shell::AppHandle&) {
  return null_or_error(
      refresh_pdf_cache(args.optional_text("oldPath"), args.text("newPath"), pdf_cache()));
}

shell::CommandResult decrypt_pdf_to_cache_command(const CommandArgs& args, shell::AppHandle&) {
  return null_or_error(decrypt_pdf_to_cache(pdf::executable_resource_dir(), args.text("pdfPath"),
                                            args.text("password"), pdf_cache()));
}

shell::CommandResult clear_pdf_cache_command(const CommandArgs&, shell::AppHandle&) {
  return null_or_error(clear_pdf_cache(pdf_cache()));
}

shell::CommandResult export_pdf_command(const CommandArgs& args, shell::AppHandle&) {
  return null_or_error(
      export_pdf(args.page_sources("pageSources"), args.text("outputPath"), pdf_cache()));
}

shell::CommandResult overwrite_pdf_command(const CommandArgs& args, shell::AppHandle&) {
  return null_or_error(
      overwrite_pdf(args.text("originalPath"), args.page_sources("pageSources"), pdf_cache()));
}

shell::CommandResult encrypt_pdf_command(const CommandArgs& args, shell::AppHandle&) {
  return null_or_error(
      encrypt_pdf(pdf::executable_resource_dir(), args.text("pdfPath"), args.text("password")));
}

}  // namespace mervane::lib
