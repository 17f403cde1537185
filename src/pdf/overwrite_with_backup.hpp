// Saving over the PDF file that the user opened: an optional ".bak" copy of the old file first,
// then the new document is assembled into a temporary file beside the target and put in its place
// in one step, so the target is always either the old file or the new one, never a part of either.
// The backup is replaced the same way; a link found at the backup's name is replaced itself, never
// written through, and a target that cannot be replaced gets no backup. No temporary file outlives
// a failed call; those of a process killed while saving are removed by the next overwrite in the
// folder.
#pragma once

#include <expected>
#include <functional>
#include <string>
#include <vector>

#include "config/records.hpp"
#include "pdf/cache_map.hpp"
#include "platform/file_error.hpp"

namespace mervane::pdf {

// Rewrites `target_path` from `sources`, keeping a backup when the settings file's
// `backup_on_overwrite` is on (read afresh on every call).
std::expected<void, std::string> overwrite_with_backup(
    const std::string& target_path, const std::vector<config::PageSource>& sources,
    const CacheMap& cache);

// The same with the backup setting supplied by the caller; it is asked once, after the target's
// folder was found.
std::expected<void, std::string> overwrite_with_backup(
    const std::string& target_path, const std::vector<config::PageSource>& sources,
    const CacheMap& cache, const std::function<bool()>& backup_on_overwrite);

// The user's text for a failed replacement of the target.
std::string overwrite_failure_text(const platform::FileError& error);

}  // namespace mervane::pdf
