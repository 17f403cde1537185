// Signatures in the minisign format (Ed25519, with libsodium): the public key that the build names
// and the signature published beside each update package. A package is installed only when its
// signature verifies with that key, including the signed trusted comment.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

namespace mervane::updater {

struct MinisignPublicKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> key{};
};

// Accepts the key line alone or the whole key file (an "untrusted comment:" line, then the key).
std::expected<MinisignPublicKey, std::string> parse_minisign_public_key(const std::string& text);

// Checks the file's signature. `signature` is the text of a .minisig file, or that text encoded
// in base64 as a whole (so that it fits in one JSON string). Both the prehashed (BLAKE2b-512) and
// the original whole-file form are accepted.
std::expected<void, std::string> verify_minisign(const std::filesystem::path& file,
                                                 const std::string& signature,
                                                 const MinisignPublicKey& key);

}  // namespace mervane::updater
