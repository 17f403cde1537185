// Semantic versions ("0.4.0", "1.2.0-beta.1+build.5", optionally with a leading "v") and their
// precedence, which decides whether a published release is newer than the running application.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mervane::updater {

struct SemanticVersion {
  std::uint64_t major = 0, minor = 0, patch = 0;
  // Dot-separated pre-release identifiers; build metadata is dropped (it has no precedence).
  std::vector<std::string> pre_release{};

  std::strong_ordering operator<=>(const SemanticVersion& other) const;
  bool operator==(const SemanticVersion& other) const { return (*this <=> other) == 0; }
};

std::optional<SemanticVersion> parse_semantic_version(std::string_view text);

}  // namespace mervane::updater
