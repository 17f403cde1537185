// Where the OCR engine finds its models and dictionary: the folder its resources ship in. The
// running program answers with its executable's folder; tests hand in a folder of their own.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/executable.hpp"

namespace mervane::ocr {

struct Resources {
  std::function<std::expected<std::filesystem::path, std::string>()> resource_folder =
      platform::executable_dir;
};

}  // namespace mervane::ocr
