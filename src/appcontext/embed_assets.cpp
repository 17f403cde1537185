// Build step: turns the page's build output into constant data compiled into the executable.
// Every file becomes one Brotli-compressed blob in a single binary file (pulled in with .incbin),
// files with identical contents share a blob, and the hash of every script file is computed here,
// so nothing is read from disk at run time.
//
//   mervane_embed_assets <page dir> <output .cpp> <output blob> <compression cache dir>
//
// Outputs are rewritten only when their content changes, so an unchanged page costs no rebuild.
#include <brotli/encode.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/base64.hpp"

namespace fs = std::filesystem;

namespace {

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  if (!in.good() && !in.eof()) throw std::runtime_error("cannot read " + path.string());
  return text.str();
}

void write_if_changed(const fs::path& path, const std::string& content) {
  if (fs::exists(path) && read_file(path) == content) return;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string sha256(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr);
  return std::string(reinterpret_cast<char*>(digest), size);
}

std::string base64_of(std::string_view bytes) {
  return mervane::common::encode_base64(
      {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

std::string hex(std::string_view bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// CR LF and lone CR become LF before hashing, so a checkout's line endings do not change the hash.
std::string normalise_line_endings(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Quality 11 is slow on megabyte-sized files, so compressed blobs are kept by content hash.
std::string compress(const std::string& bytes, const fs::path& cache_dir) {
  const fs::path cached = cache_dir / (hex(sha256(bytes)) + ".br");
  if (fs::exists(cached)) return read_file(cached);
  size_t size = BrotliEncoderMaxCompressedSize(bytes.size());
  if (size == 0) size = bytes.size() + 1024;
  std::string out(size, '\0');
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                             bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()), &size,
                             reinterpret_cast<uint8_t*>(out.data()))) {
    throw std::runtime_error("brotli compression failed");
  }
  out.resize(size);
  write_if_changed(cached, out);
  return out;
}

std::string cpp_string(std::string_view text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

bool is_script(const fs::path& path) {
  const auto ext = path.extension().string();
  return ext == ".js" || ext == ".mjs";
}

}  // namespace

int main(int argc, char** argv) try {
  if (argc != 5) {
    std::cerr << "usage: mervane_embed_assets <page dir> <out.cpp> <out.bin> <cache dir>\n";
    return 2;
  }
  const fs::path page_dir = argv[1];
  const fs::path out_cpp = argv[2];
  const fs::path out_blob = argv[3];
  const fs::path cache_dir = argv[4];
  fs::create_directories(cache_dir);

  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(page_dir)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  // Directory order differs between file systems; sorted keys keep the output reproducible.
  std::sort(files.begin(), files.end());
  if (files.empty()) throw std::runtime_error("no files in " + page_dir.string());

  std::string blob;
  std::map<std::string, std::pair<size_t, size_t>> blob_by_content;
  std::ostringstream entries, hashes;
  for (const auto& file : files) {
    const std::string key = "/" + fs::relative(file, page_dir).generic_string();
    const std::string bytes = read_file(file);
    const std::string digest = sha256(bytes);
    auto [it, inserted] = blob_by_content.try_emplace(digest, 0, 0);
    if (inserted) {
      const std::string compressed = compress(bytes, cache_dir);
      it->second = {blob.size(), compressed.size()};
      blob += compressed;
    }
    entries << "    {" << cpp_string(key) << ", " << it->second.first << ", " << it->second.second
            << "},\n";
    if (is_script(file)) {
      hashes << "    \"'sha256-" << base64_of(sha256(normalise_line_endings(bytes))) << "'\",\n";
    }
  }
  if (blob.empty()) blob.push_back('\0');  // .incbin of an empty file leaves no symbol data
  const std::string blob_path = fs::absolute(out_blob).generic_string();
  if (blob_path.find_first_of("\"\\\n") != std::string::npos) {
    throw std::runtime_error("unsupported character in " + blob_path);
  }

  std::ostringstream cpp;
  cpp << "// Generated by mervane_embed_assets from " << page_dir.generic_string()
      << ". Do not edit.\n"
      << "#include \"appcontext/asset_table.hpp\"\n\n"
      << "asm(\".section .rodata\\n\"\n"
      << "    \".balign 16\\n\"\n"
      << "    \"mervane_asset_blob_data:\\n\"\n"
      << "    \".incbin \\\"" << blob_path << "\\\"\\n\"\n"
      << "    \".previous\\n\");\n"
      << "extern \"C\" const unsigned char mervane_asset_blob_data[];\n\n"
      << "namespace mervane::appcontext {\n"
      << "namespace {\n"
      << "const EmbeddedFile kFiles[] = {\n"
      << entries.str() << "};\n"
      << "const std::string_view kScriptHashes[] = {\n"
      << hashes.str() << "    \"\"};\n"
      << "}  // namespace\n\n"
      << "EmbeddedData embedded_page_data() {\n"
      << "  return EmbeddedData{mervane_asset_blob_data, " << blob.size() << ", kFiles, "
      << files.size() << ", kScriptHashes, sizeof kScriptHashes / sizeof kScriptHashes[0] - 1};\n"
      << "}\n\n"
      << "}  // namespace mervane::appcontext\n";

  write_if_changed(out_blob, blob);
  write_if_changed(out_cpp, cpp.str());
  return 0;
} catch (const std::exception& error) {
  std::cerr << "mervane_embed_assets: " << error.what() << "\n";
  return 1;
}
