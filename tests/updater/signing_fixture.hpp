// Test helpers: a minisign key pair made on the spot, signatures of data with it, and gzip tar
// archives holding a few files, as an update package would.
#pragma once

#include <archive.h>
#include <archive_entry.h>
#include <sodium.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace mervane::test {

inline std::string base64(const unsigned char* data, size_t size) {
  // The length macro counts the terminating zero that sodium_bin2base64 writes, so the buffer has
  // room for it and the resize drops it: 3 input bytes need 5, leaving 4 characters.
  std::string out(sodium_base64_ENCODED_LEN(size, sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), data, size, sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);
  return out;
}

inline std::string base64(const std::string& text) {
  return base64(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

// The id is random and travels in both the public key file and the signature line, so the two can
// be matched; neither signature covers it.
struct SigningKey {
  std::array<unsigned char, 8> id{};
  std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> public_key{};
  std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secret_key{};

  static SigningKey make() {
    // Must run before the random and key functions. It returns 1 when already initialised, so
    // repeated calls pass and only a negative result is a failure.
    if (sodium_init() < 0) throw std::runtime_error("libsodium");
    SigningKey key;
    randombytes_buf(key.id.data(), key.id.size());
    crypto_sign_keypair(key.public_key.data(), key.secret_key.data());
    return key;
  }

  // The key file's text.
  std::string public_key_file() const {
    // The encoded part is 2 + 8 + 32 = 42 bytes: algorithm tag, key id and Ed25519 public key.
    std::string raw = "Ed";
    raw.append(reinterpret_cast<const char*>(id.data()), id.size());
    raw.append(reinterpret_cast<const char*>(public_key.data()), public_key.size());
    return "untrusted comment: test public key\n" + base64(raw) + "\n";
  }

  // A .minisig text for data; prehashed is the usual form.
  std::string sign(
      const std::string& data, bool prehashed = true,
      const std::string& trusted_comment = "timestamp:1700000000\tfile:package.tar.gz") const {
    std::string message = data;
    // The prehashed form signs the 64-byte BLAKE2b hash in place of the data. The tag chosen below
    // has to agree: ED for the hash, Ed for the data itself.
    if (prehashed) {
      unsigned char hash[crypto_generichash_BYTES_MAX];
      crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(data.data()),
                         data.size(), nullptr, 0);
      message.assign(reinterpret_cast<const char*>(hash), sizeof hash);
    }
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(message.data()),
                         message.size(), secret_key.data());
    std::string line = prehashed ? "ED" : "Ed";
    line.append(reinterpret_cast<const char*>(id.data()), id.size());
    line.append(reinterpret_cast<const char*>(signature), sizeof signature);
    // The second signature covers the 64 raw bytes of the first, followed by the trusted comment
    // without its label or newline. This ties the comment to the signature, so changing either one
    // invalidates it.
    std::string global_message(reinterpret_cast<const char*>(signature), sizeof signature);
    global_message += trusted_comment;
    unsigned char global[crypto_sign_BYTES];
    crypto_sign_detached(global, nullptr,
                         reinterpret_cast<const unsigned char*>(global_message.data()),
                         global_message.size(), secret_key.data());
    return "untrusted comment: signature from test key\n" + base64(line) +
           "\ntrusted comment: " + trusted_comment + "\n" + base64(global, sizeof global) + "\n";
  }
};

struct ArchiveFile {
  std::string path;
  std::string content;
  int mode = 0644;
};

inline std::string gzip_tar(const std::vector<ArchiveFile>& files) {
  // The archive is built in memory, so its compressed size is bounded by this 1 MiB; used receives
  // the number of bytes written.
  std::vector<char> buffer(1 << 20);
  size_t used = 0;
  archive* writer = archive_write_new();
  archive_write_add_filter_gzip(writer);
  archive_write_set_format_pax_restricted(writer);
  archive_write_open_memory(writer, buffer.data(), buffer.size(), &used);
  for (const auto& file : files) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, file.path.c_str());
    // The tar header records the size ahead of the content, so it has to be set before
    // archive_write_header and match the data that follows.
    archive_entry_set_size(entry, static_cast<la_int64_t>(file.content.size()));
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, static_cast<mode_t>(file.mode));
    archive_write_header(writer, entry);
    archive_write_data(writer, file.content.data(), file.content.size());
    archive_entry_free(entry);
  }
  // Closing writes out the end of the tar and gzip streams, so used is final only after this.
  archive_write_close(writer);
  archive_write_free(writer);
  return std::string(buffer.data(), used);
}

}  // namespace mervane::test
