// Helpers shared by the OCR tests: fixture files and Base64 encoding of their bytes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/base64.hpp"

namespace mervane::ocr::testing {

inline std::filesystem::path fixture(const std::string& name) {
  return std::filesystem::path(MERVANE_SOURCE_DIR) / "tests" / "fixtures" / "ocr" / name;
}

inline std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::string fixture_base64(const std::string& name) {
  return common::encode_base64(read_bytes(fixture(name)));
}

}  // namespace mervane::ocr::testing
