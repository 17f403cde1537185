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

// Loads the file at `path`; when the reader refuses it, tries once more with every "/Prev" blanked.
// The file is read through `pool` (a pool of its own when none is given), as long as the document
// lives.
std::expected<LoadedDocument, std::string> load_document(const std::string& path,
                                                         std::shared_ptr<FilePool> pool = nullptr);

// Loads cached bytes of the file `path`, with the same recovery pass. `bytes` must outlive the
// document unless the recovery pass made a copy of its own.
std::expected<LoadedDocument, std::string> load_cached_document(
    const std::string& path, const std::vector<std::uint8_t>& bytes);

// The number of pages of the file at `path`.
std::expected<std::uint64_t, std::string> count_pdf_pages(const std::string& path);

// The whole file, for the page's own renderer.
std::expected<std::vector<std::uint8_t>, std::string> read_file_bytes(const std::string& path);

}  // namespace mervane::pdf
