// Assembling a new PDF file from an ordered list of pages taken from one or more source files,
// each page turned by a rotation of its own. Only what the placed pages need is written: pages
// that were not chosen, and everything only they use, stay out of the new file.
#pragma once

#include <expected>
#include <string>
#include <vector>

#include "config/records.hpp"
#include "pdf/cache_map.hpp"
#include "pdf/pdf_writer.hpp"

namespace mervane::pdf {

// Writes the pages of `sources`, in list order, to `output_path`. A path found in `cache` is read
// from there instead of from the disk. Fails with one error text and, when the failure happens
// before writing starts, leaves no file behind.
std::expected<void, std::string> export_pages(const std::vector<config::PageSource>& sources,
                                              const std::string& output_path,
                                              const CacheMap& cache);

// The same, with control over how the output file is created.
std::expected<void, std::string> export_pages(const std::vector<config::PageSource>& sources,
                                              const std::string& output_path, const CacheMap& cache,
                                              const WriteOptions& options);

}  // namespace mervane::pdf
