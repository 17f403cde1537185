// Assembling a new PDF file from an ordered list of pages taken from one or more source files,
// each page turned by a rotation of its own. Only what the placed pages need is written: pages
// that were not chosen, and everything only they use, stay out of the new file.
#pragma once

#include <expected>
#include <string>
#include <variant>
#include <vector>

#include "config/records.hpp"
#include "pdf/cache_map.hpp"
#include "platform/file_replacement.hpp"

namespace mervane::pdf {

// Writes the pages of `sources`, in list order, to `output_path`. A path found in `cache` is read
// from there instead of from the disk. The file is written beside the output path under a
// temporary name and put in its place once it is complete, so a failed export leaves the output
// path as it was (also when it is one of the sources) and no temporary file behind. Fails with one
// error text.
std::expected<void, std::string> export_pages(const std::vector<config::PageSource>& sources,
                                              const std::string& output_path,
                                              const CacheMap& cache);

// Why `write_pages` failed: the user's text for a failed assembly or writing, or the platform's
// error when the temporary file beside the output could not be made.
using WritePagesError = std::variant<std::string, platform::FileError>;

// The work of `export_pages` short of putting the file in place: assembles the pages, then begins
// the replacement of `output_path` with `options` and writes the file into it, flushed to the
// disk. The caller commits the answer.
std::expected<platform::FileReplacement, WritePagesError> write_pages(
    const std::vector<config::PageSource>& sources, const std::string& output_path,
    const CacheMap& cache, const platform::ReplaceOptions& options);

}  // namespace mervane::pdf
