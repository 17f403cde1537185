// The bytes of PDF files as the page sees them (for a protected file, its decrypted copy), keyed
// by the exact path text the page uses. The shell's PDF cache owns the map; the engine only reads
// it, while the shell holds the cache's lock.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace mervane::pdf {

using CacheMap = std::unordered_map<std::string, std::vector<std::uint8_t>>;

}  // namespace mervane::pdf
