// Loading PDF files and cached PDF bytes into the reader, with one recovery pass for files whose
// chain of earlier cross-reference sections is broken.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <qpdf/QPDF.hh>
#include <string>
#include <vector>

namespace mervane::pdf {

// A source document as the reader loaded it. Objects are read lazily, so the document keeps the
// bytes it was loaded from (when it was loaded from memory) for as long as it lives.
struct LoadedDocument {
  std::shared_ptr<QPDF> pdf;
  std::shared_ptr<const std::vector<std::uint8_t>> own_bytes;
};

// Loads the file at `path`; when the reader refuses it, tries once more with every "/Prev" blanked.
std::expected<LoadedDocument, std::string> load_document(const std::string& path);

// The same, with the file read whole into memory first: the document then no longer depends on
// the file, which may be rewritten while the document is still in use.
std::expected<LoadedDocument, std::string> load_document_into_memory(const std::string& path);

// Loads cached bytes of the file `path`, with the same recovery pass. `bytes` must outlive the
// document unless the recovery pass made a copy of its own.
std::expected<LoadedDocument, std::string> load_cached_document(
    const std::string& path, const std::vector<std::uint8_t>& bytes);

// The number of pages of the file at `path`.
std::expected<std::uint64_t, std::string> count_pdf_pages(const std::string& path);

// The whole file, for the page's own renderer.
std::expected<std::vector<std::uint8_t>, std::string> read_file_bytes(const std::string& path);

}  // namespace mervane::pdf
