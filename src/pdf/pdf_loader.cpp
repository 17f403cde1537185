/*
 * Opens PDF documents from disk or from cached bytes, and counts their pages. Both ways try a
 * plain read first and, if the reader throws, a second read with the "/Prev" entries blanked: as
 * ranges laid over the file source, or in a private copy of the bytes. Both go through one helper
 * that turns the reader's exceptions into error texts. Counting adds a check of the page tree
 * before the reader may walk it.
 */
#include "pdf/pdf_loader.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <functional>

#include "log/log.hpp"
#include "pdf/page_tree_check.hpp"
#include "pdf/prev_blanking.hpp"
#include "platform/os_error.hpp"
#include "platform/whole_file.hpp"

namespace mervane::pdf {
namespace {

constexpr std::string_view kLog = "app_lib::pdf";

// More separate "/Prev" entries than any drawing set has: a file with more gets no recovery.
constexpr std::size_t kMostPrevEntries = 1'000'000;

// The reader's own complaints are not the user's business; they are kept out of the warnings
// lines and only traced.
void drain_warnings(QPDF& pdf) {
  for (const auto& warning : pdf.getWarnings()) log::debug(kLog, warning.what());
}

// Each call makes a fresh reader, so nothing from a failed first attempt reaches the recovery.
std::expected<std::shared_ptr<QPDF>, std::string> read_with(
    const std::function<void(QPDF&)>& process) {
  auto pdf = std::make_shared<QPDF>();
  pdf->setSuppressWarnings(true);
  try {
    process(*pdf);
  } catch (const std::exception& error) {
    return std::unexpected(std::string(error.what()));
  }
  drain_warnings(*pdf);
  return pdf;
}

// The reader takes the buffer without copying it and fetches objects from it later, so `bytes` has
// to stay alive and unchanged as long as the result does.
std::expected<std::shared_ptr<QPDF>, std::string> read_memory(
    const std::string& path, const std::vector<std::uint8_t>& bytes) {
  return read_with([&](QPDF& pdf) {
    pdf.processMemoryFile(path.c_str(), reinterpret_cast<const char*>(bytes.data()), bytes.size());
  });
}

// The recovery pass of cached bytes: blank a private copy and load that.
std::expected<LoadedDocument, std::string> load_blanked(const std::string& path,
                                                        std::vector<std::uint8_t> copy,
                                                        const std::string& first_error) {
  if (!blank_prev_entries(copy)) {
    return std::unexpected("PDFの読み込みに失敗しました: " + first_error);
  }
  // The copy is moved to its final place before the reader sees it, and the returned document
  // shares ownership, so the reader's pointer into it stays valid.
  auto bytes = std::make_shared<const std::vector<std::uint8_t>>(std::move(copy));
  auto pdf = read_memory(path, *bytes);
  if (!pdf) return std::unexpected("リカバリ後の読み込みにも失敗: " + pdf.error());
  return LoadedDocument{*pdf, bytes};
}

// The page count of a loaded document whose page tree can be walked safely.
std::expected<std::uint64_t, std::string> count_pages(
    const std::expected<LoadedDocument, std::string>& document) {
  if (!document) return std::unexpected(document.error());
  try {
    // This has to come before getAllPages, which walks the tree by recursion and could exhaust the
    // stack on a very deep one. Both calls can throw on damaged objects, hence the try block
    // around them.
    if (auto tree = check_page_tree(*document->pdf); !tree) {
      return std::unexpected("PDFの読み込みに失敗しました: " + tree.error());
    }
    return document->pdf->getAllPages().size();
  } catch (const std::exception& error) {
    return std::unexpected("PDFの読み込みに失敗しました: " + std::string(error.what()));
  }
}

}  // namespace

std::expected<void, std::string> check_pdf_size(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return {};
  const auto size = static_cast<std::uint64_t>(info.st_size);
  // The limit itself is allowed: 1073741824 bytes pass, 1073741825 are refused.
  if (size <= kLargestPdfFile) return {};
  return std::unexpected("ファイルが大きすぎます (" + std::to_string(size) + " バイト、上限 " +
                         std::to_string(kLargestPdfFile) + " バイト)");
}

std::expected<LoadedDocument, std::string> load_document(const std::string& path,
                                                         std::shared_ptr<FilePool> pool) {
  // The reader would wait on a pipe or read a device without end.
  if (auto refused = platform::refuse_non_regular_file(path); !refused) {
    return std::unexpected("ファイル読み込み失敗: " + refused.error().text());
  }
  if (auto size = check_pdf_size(path); !size) {
    return std::unexpected("ファイル読み込み失敗: " + size.error());
  }
  if (!pool) pool = std::make_shared<FilePool>(1);
  const auto read_file =
      [&](BlankRanges blanked) -> std::expected<std::shared_ptr<QPDF>, std::string> {
    auto source = PooledFileSource::open(path, pool);
    if (!source) return std::unexpected("open " + path + ": " + source.error().text());
    // The ranges must be set before processing starts, because the reader follows the "/Prev"
    // chain while it opens the document.
    if (!blanked.empty()) (*source)->blank(std::move(blanked));
    return read_with([&](QPDF& pdf) { pdf.processInputSource(*source); });
  };
  auto pdf = read_file({});
  if (pdf) return LoadedDocument{*pdf, nullptr};

  log::warn(kLog, "通常の読み込みに失敗しました。リカバリを試行します (" + pdf.error() + ")");
  auto blanked = find_prev_entries(path, kMostPrevEntries);
  if (!blanked) return std::unexpected("ファイル読み込み失敗: " + blanked.error());
  // With nothing to blank, a second read would only repeat the first, so the first error is
  // reported.
  if (blanked->empty()) return std::unexpected("PDFの読み込みに失敗しました: " + pdf.error());
  log::info(kLog, "/Prevフィールドを削除し再読み込みを実行");
  auto recovered = read_file(std::move(*blanked));
  if (!recovered) return std::unexpected("リカバリ後の読み込みにも失敗: " + recovered.error());
  return LoadedDocument{*recovered, nullptr};
}

std::expected<LoadedDocument, std::string> load_cached_document(
    const std::string& path, const std::vector<std::uint8_t>& bytes) {
  auto pdf = read_memory(path, bytes);
  if (pdf) return LoadedDocument{*pdf, nullptr};

  log::warn(kLog, "メモリからの通常読み込みに失敗。リカバリを試行 (" + pdf.error() + ")");
  // `bytes` is copied here, into the by-value parameter, so the caller's cached bytes are not
  // altered and the copy is paid for only after a failed read.
  return load_blanked(path, bytes, pdf.error());
}

std::expected<std::uint64_t, std::string> count_pdf_pages(const std::string& path) {
  return count_pages(load_document(path));
}

std::expected<std::uint64_t, std::string> count_pdf_pages(const std::string& path,
                                                          const std::vector<std::uint8_t>& bytes) {
  return count_pages(load_cached_document(path, bytes));
}

std::expected<std::vector<std::uint8_t>, std::string> read_file_bytes(const std::string& path) {
  // Checked before reading, so that an oversized file is not first pulled into memory.
  if (auto size = check_pdf_size(path); !size) {
    return std::unexpected("ファイル読み込みに失敗: " + size.error());
  }
  auto bytes = platform::read_whole_file(path);
  if (!bytes) return std::unexpected("ファイル読み込みに失敗: " + bytes.error());
  return bytes;
}

}  // namespace mervane::pdf
