/*
 * Serves the page's files out of constant data in the executable. The constructor indexes the
 * entries by key; a lookup finds the entry, takes its slice of the blob and unpacks it. Index,
 * slices and listed keys all point into the embedded data, which must therefore outlive the table.
 * Unpacking is all or nothing: a damaged stream yields no partial text.
 */
#include "appcontext/asset_table.hpp"

#include <brotli/decode.h>

#include <memory>

namespace mervane::appcontext {

AssetTable::AssetTable(EmbeddedData data) : data_(data) {
  by_key_.reserve(data_.file_count);
  for (std::size_t i = 0; i < data_.file_count; ++i) {
    // emplace keeps the first entry if a key came twice, while list() would still show both.
    by_key_.emplace(data_.files[i].key, &data_.files[i]);
  }
}

std::span<const unsigned char> AssetTable::compressed(const EmbeddedFile& file) const {
  return {data_.blob + file.offset, file.size};
}

std::optional<std::string> AssetTable::get(std::string_view key) const {
  auto it = by_key_.find(key);
  if (it == by_key_.end()) return std::nullopt;
  return brotli_decompress(compressed(*it->second));
}

std::vector<std::pair<std::string_view, std::span<const unsigned char>>> AssetTable::list() const {
  std::vector<std::pair<std::string_view, std::span<const unsigned char>>> out;
  out.reserve(data_.file_count);
  for (std::size_t i = 0; i < data_.file_count; ++i) {
    out.emplace_back(data_.files[i].key, compressed(data_.files[i]));
  }
  return out;
}

// The key is ignored: every document gets the same list.
std::vector<std::string_view> AssetTable::script_hashes(std::string_view) const {
  return {data_.script_hashes, data_.script_hashes + data_.script_hash_count};
}

std::optional<std::string> brotli_decompress(std::span<const unsigned char> compressed) {
  // The deleter frees the decoder on each of the returns below.
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> state(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), BrotliDecoderDestroyInstance);
  if (!state) return std::nullopt;

  // Input is fed in 4096-byte steps; output grows as the decoder asks for room.
  constexpr std::size_t kStep = 4096;
  std::string out;
  unsigned char buffer[16384];
  std::size_t offset = 0;
  BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT;
  while (true) {
    std::size_t chunk = 0;
    const uint8_t* next_in = nullptr;
    if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT) {
      if (offset >= compressed.size()) return std::nullopt;  // truncated stream
      // A stream of 10000 bytes goes in as 4096, 4096 and 1808.
      chunk = std::min(kStep, compressed.size() - offset);
      next_in = compressed.data() + offset;
      offset += chunk;
    }
    std::size_t available_in = chunk;
    // One chunk can unpack to more than the buffer holds, so the buffer is emptied and the decoder
    // called again with the input it has left. 40000 bytes of output arrive as 16384, 16384 and
    // 7232.
    do {
      std::size_t available_out = sizeof buffer;
      uint8_t* next_out = buffer;
      result = BrotliDecoderDecompressStream(state.get(), &available_in, &next_in, &available_out,
                                             &next_out, nullptr);
      out.append(reinterpret_cast<const char*>(buffer), sizeof buffer - available_out);
    } while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT);
    if (result == BROTLI_DECODER_RESULT_ERROR) return std::nullopt;
    if (result == BROTLI_DECODER_RESULT_SUCCESS) {
      // Bytes after the end of the stream mean the blob is not what the build step wrote.
      if (available_in != 0 || offset != compressed.size()) return std::nullopt;
      return out;
    }
    // NEEDS_MORE_INPUT: the decoder consumed the whole chunk.
  }
}

}  // namespace mervane::appcontext
