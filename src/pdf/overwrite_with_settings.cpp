// The settings-reading entry of the overwrite, apart from the rest so that programs which pass the
// backup setting themselves do not need the settings file.
#include "config/settings_file.hpp"
#include "pdf/overwrite_with_backup.hpp"

namespace mervane::pdf {

std::expected<void, std::string> overwrite_with_backup(
    const std::string& target_path, const std::vector<config::PageSource>& sources,
    const CacheMap& cache) {
  return overwrite_with_backup(target_path, sources, cache,
                               [] { return config::load_config().backup_on_overwrite; });
}

}  // namespace mervane::pdf
