/*
 * Decides whether an update package carries a valid minisign signature for one given key.
 * parse_minisign_public_key turns key text into a key id and an Ed25519 key; verify_minisign takes
 * that result, splits the signature text into lines and checks the two signatures in it. The first
 * covers the package, as signed_message supplies it, and the second covers the first signature
 * plus the trusted comment. The checks of form and key id come before the package is read, so a
 * malformed signature costs no hashing.
 */
#include "updater/minisign.hpp"

#include <sodium.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <utility>
#include <vector>

#include "common/base64.hpp"

namespace mervane::updater {
namespace {

// Key and signature files may wrap their Base64 text in spaces and line breaks.
std::optional<std::vector<std::uint8_t>> from_base64(const std::string& text) {
  auto bytes = common::decode_base64(text, " \t\r\n");
  if (!bytes) return std::nullopt;
  return std::move(*bytes);
}

// Blank lines are kept, because verify_minisign picks lines by position. The '\r' of a Windows
// line end is dropped, since the trusted comment is signed without its line break.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// sodium_init returns 0 the first time, 1 when already initialised and -1 on failure. The static
// keeps the first outcome, a failure included.
bool ensure_sodium() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

// BLAKE2b-512 of the file, or its whole contents for the original (non-prehashed) form.
std::expected<std::vector<std::uint8_t>, std::string> signed_message(
    const std::filesystem::path& file, bool prehashed) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::unexpected("cannot read the update package");
  std::vector<std::uint8_t> out;
  crypto_generichash_state state;
  crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
  std::vector<char> buffer(1 << 16);
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    // The last read normally comes up short and sets the fail state, yet gcount still gives the
    // bytes it delivered, so they are taken before the loop tests the stream again.
    const auto n = static_cast<size_t>(in.gcount());
    if (prehashed) {
      crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(buffer.data()), n);
    } else {
      out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n));
    }
  }
  // End of file sets the fail bit as well; bad() singles out a real read error.
  if (in.bad()) return std::unexpected("cannot read the update package");
  if (prehashed) {
    out.resize(crypto_generichash_BYTES_MAX);
    crypto_generichash_final(&state, out.data(), out.size());
  }
  return out;
}

}  // namespace

std::expected<MinisignPublicKey, std::string> parse_minisign_public_key(const std::string& text) {
  std::string key_line;
  for (const auto& line : lines_of(text)) {
    if (line.empty() || line.starts_with("untrusted comment:")) continue;
    key_line = line;
    break;
  }
  const auto bytes = from_base64(key_line);
  // 42 bytes are the algorithm letters "Ed", the 8-byte key id and the 32-byte key.
  if (!bytes || bytes->size() != 42 || (*bytes)[0] != 'E' || (*bytes)[1] != 'd') {
    // The whole key file, encoded in base64 so that it fits on one line.
    if (bytes && !text.starts_with("untrusted comment:")) {
      // The recursion goes one level deep: the decoded text starts with the comment line, and such
      // text is not decoded again.
      const std::string file(bytes->begin(), bytes->end());
      if (file.starts_with("untrusted comment:")) return parse_minisign_public_key(file);
    }
    return std::unexpected("the update public key is not a minisign public key");
  }
  MinisignPublicKey key;
  std::copy(bytes->begin() + 2, bytes->begin() + 10, key.key_id.begin());
  std::copy(bytes->begin() + 10, bytes->end(), key.key.begin());
  return key;
}

std::expected<void, std::string> verify_minisign(const std::filesystem::path& file,
                                                 const std::string& signature,
                                                 const MinisignPublicKey& key) {
  if (!ensure_sodium()) return std::unexpected("signature check unavailable");
  std::string text = signature;
  if (!text.starts_with("untrusted comment:")) {
    const auto decoded = from_base64(text);
    if (!decoded) return std::unexpected("the update signature is not in minisign form");
    text.assign(decoded->begin(), decoded->end());
  }
  const auto lines = lines_of(text);
  if (lines.size() < 4 || !lines[0].starts_with("untrusted comment:") ||
      !lines[2].starts_with("trusted comment: ")) {
    return std::unexpected("the update signature is not in minisign form");
  }
  const auto sig = from_base64(lines[1]);
  const auto global = from_base64(lines[3]);
  // 74 bytes are 2 algorithm letters, 8 of key id and 64 of signature, which is why `raw` starts
  // at offset 10.
  if (!sig || sig->size() != 74 || !global || global->size() != crypto_sign_BYTES) {
    return std::unexpected("the update signature is not in minisign form");
  }
  const bool prehashed = (*sig)[0] == 'E' && (*sig)[1] == 'D';
  if (!prehashed && !((*sig)[0] == 'E' && (*sig)[1] == 'd')) {
    return std::unexpected("the update signature uses an unknown algorithm");
  }
  // The key id is just a label that allows a clearer message; the proof is the signature check
  // further down.
  if (!std::equal(key.key_id.begin(), key.key_id.end(), sig->begin() + 2)) {
    return std::unexpected("the update package was signed with another key");
  }
  const auto message = signed_message(file, prehashed);
  if (!message) return std::unexpected(message.error());
  const unsigned char* raw = sig->data() + 10;
  if (crypto_sign_verify_detached(raw, message->data(), message->size(), key.key.data()) != 0) {
    return std::unexpected("the update package signature does not match");
  }
  // The trusted comment is signed together with the signature.
  std::vector<std::uint8_t> comment(raw, raw + crypto_sign_BYTES);
  // The prefix with its trailing space is not part of what was signed. For "trusted comment: v1"
  // the check covers the 64 signature bytes followed by "v1", 66 bytes in all.
  const std::string trusted = lines[2].substr(std::string("trusted comment: ").size());
  comment.insert(comment.end(), trusted.begin(), trusted.end());
  if (crypto_sign_verify_detached(global->data(), comment.data(), comment.size(), key.key.data()) !=
      0) {
    return std::unexpected("the update signature's trusted comment does not match");
  }
  return {};
}

}  // namespace mervane::updater
