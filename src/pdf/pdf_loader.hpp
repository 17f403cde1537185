// Loading PDF files and cached PDF bytes into the reader, with one recovery pass for files whose
// chain of earlier cross-reference sections is broken.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <qpdf/QPDF.hh>
#include <string>
#include <vector>

#include "pdf/pooled_file_source.hpp"

namespace mervane::pdf {

// A source document as the reader loaded it. Objects are read lazily, so the document keeps the
// bytes it was loaded from (when it was loaded from memory) for as long as it lives.
struct LoadedDocument {
  std::shared_ptr<QPDF> pdf;
  std::shared_ptr<const std::vector<std::uint8_t>> own_bytes;
};

// The largest PDF file the program takes in. The page renders from the whole file, which the
// program holds in memory and sends as Base64 text, so a larger file cannot be a drawing set in
// reasonable memory.
inline constexpr std::uint64_t kLargestPdfFile = std::uint64_t(1) << 30;

// Refuses a file at `path` larger than kLargestPdfFile, naming both sizes. A path that cannot be
// looked at passes: the reading reports that in its own words.
std::expected<void, std::string> check_pdf_size(const std::string& path);

// Loads the file at `path`; when the reader refuses it, tries once more with every "/Prev" blanked.
// The file is read through `pool` (a pool of its own when none is given), as long as the document
// lives. The recovery finds the "/Prev" entries in windows of the file and blanks them as the
// reader reads, so it holds no copy of the file.
std::expected<LoadedDocument, std::string> load_document(const std::string& path,
                                                         std::shared_ptr<FilePool> pool = nullptr);

// Loads cached bytes of the file `path`, with the same recovery pass. `bytes` must outlive the
// document unless the recovery pass made a copy of its own.
std::expected<LoadedDocument, std::string> load_cached_document(
    const std::string& path, const std::vector<std::uint8_t>& bytes);

// The number of pages of the file at `path`.
std::expected<std::uint64_t, std::string> count_pdf_pages(const std::string& path);

// The number of pages of cached bytes of the file `path`.
std::expected<std::uint64_t, std::string> count_pdf_pages(const std::string& path,
                                                          const std::vector<std::uint8_t>& bytes);

// The whole file, for the page's own renderer; a file larger than kLargestPdfFile is refused.
std::expected<std::vector<std::uint8_t>, std::string> read_file_bytes(const std::string& path);

}  // namespace mervane::pdf
