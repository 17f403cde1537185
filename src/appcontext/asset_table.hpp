// The page's files, compiled into the executable as Brotli-compressed blobs keyed by their path
// ("/index.html"), with the hashes of the page's script files. Lookups decompress into a fresh
// buffer on every call, so the table itself is constant and needs no lock.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace mervane::appcontext {

// One file as the build step emits it: where its compressed bytes sit in the blob.
struct EmbeddedFile {
  std::string_view key;
  std::size_t offset;
  std::size_t size;
};

// Everything the build step emits, as plain pointers into constant data.
struct EmbeddedData {
  const unsigned char* blob;
  std::size_t blob_size;
  const EmbeddedFile* files;
  std::size_t file_count;
  const std::string_view* script_hashes;
  std::size_t script_hash_count;
};

// The generated data of this build (defined by the build step's output).
EmbeddedData embedded_page_data();

class AssetTable {
 public:
  explicit AssetTable(EmbeddedData data);

  // The table of this executable's embedded page.
  static AssetTable embedded() { return AssetTable(embedded_page_data()); }

  // The decompressed file, or nothing when the key is absent or its blob does not decompress.
  std::optional<std::string> get(std::string_view key) const;

  // Every (key, compressed bytes) pair, in the order the build step walked the page folder.
  std::vector<std::pair<std::string_view, std::span<const unsigned char>>> list() const;

  // "'sha256-<Base64>'" of every script file, followed by those of `key`'s inline scripts
  // (the page has none).
  std::vector<std::string_view> script_hashes(std::string_view key) const;

  std::size_t size() const { return data_.file_count; }

 private:
  std::span<const unsigned char> compressed(const EmbeddedFile& file) const;

  EmbeddedData data_;
  std::unordered_map<std::string_view, const EmbeddedFile*> by_key_;
};

// Decompresses a whole Brotli stream; nothing when it is malformed or truncated.
std::optional<std::string> brotli_decompress(std::span<const unsigned char> compressed);

}  // namespace mervane::appcontext
