// What the OCR engine asks of the application: the folder its resources ship in. The running
// program answers with its executable's folder; tests hand in a folder of their own.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <string>

namespace mervane::ocr {

// The folder of the running executable (through /proc/self/exe).
std::expected<std::filesystem::path, std::string> executable_folder();

struct AppHandle {
  std::function<std::expected<std::filesystem::path, std::string>()> resource_folder =
      executable_folder;
};

}  // namespace mervane::ocr
