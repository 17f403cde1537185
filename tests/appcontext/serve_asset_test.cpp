// Lookups of the embedded page: the fallbacks, path cleaning, damaged blobs, and the script
// hashes of the table this build embedded.
#include "appcontext/serve_asset.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <set>

namespace {

using namespace mervane::appcontext;

// Makes one Brotli stream from the text, the form in which the table keeps its files.
std::string compress(std::string_view text) {
  std::size_t size = BrotliEncoderMaxCompressedSize(text.size()) + 16;
  std::string out(size, '\0');
  // `size` goes in as the room available and comes back as the bytes written, which is why the
  // string is cut to it afterwards.
  BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
                        reinterpret_cast<const uint8_t*>(text.data()), &size,
                        reinterpret_cast<uint8_t*>(out.data()));
  out.resize(size);
  return out;
}

// A small table built the way the build step lays it out.
class Fixture {
 public:
  // Joins the compressed files into one blob and notes where each begins. The file entries are
  // made in a second loop, when `keys_` has stopped growing and its strings no longer move.
  Fixture(std::initializer_list<std::pair<std::string, std::string>> files) {
    for (const auto& [key, content] : files) {
      // The explicit length is needed because the damaged bytes include a zero, which would
      // otherwise end the string early.
      const std::string blob =
          content == "<damaged>" ? std::string("\x1b\xff\x00\x12", 4) : compress(content);
      keys_.push_back(key);
      // Must run before the append, while the blob's size is still the start of this file: a first
      // file of 20 bytes gets (0, 20), the next starts at 20.
      offsets_.emplace_back(blob_.size(), blob.size());
      blob_ += blob;
    }
    for (std::size_t i = 0; i < keys_.size(); ++i) {
      files_.push_back(EmbeddedFile{keys_[i], offsets_[i].first, offsets_[i].second});
    }
  }
  // The table is given pointers into this fixture, so the fixture has to outlive it.
  AssetTable table() const {
    return AssetTable(EmbeddedData{reinterpret_cast<const unsigned char*>(blob_.data()),
                                   blob_.size(), files_.data(), files_.size(), nullptr, 0});
  }

 private:
  std::vector<std::string> keys_;
  std::vector<std::pair<std::size_t, std::size_t>> offsets_;
  std::vector<EmbeddedFile> files_;
  std::string blob_;
};

// A path may match as it is, with ".html" added, or as a directory with its own index; failing
// these, the root index answers. So "/docs" ends at "/docs/index.html", and "/nothing/here" at
// "/index.html".
TEST(ServeAsset, LookupOrderAndPathCleaning) {
  const Fixture fixture{{"/index.html", "<html>index</html>"},
                        {"/index.txt", "router data"},
                        {"/about.html", "<html>about</html>"},
                        {"/docs/index.html", "<html>docs</html>"},
                        {"/図面 一覧.txt", "japanese"},
                        {"/broken.js", "<damaged>"},
                        {"/app.mjs", "export {}"}};
  const AssetTable table = fixture.table();
  struct Case {
    std::string request;
    std::string key;
    std::string type;
  };
  const Case cases[] = {
      {"/", "/index.html", "text/html"},
      {"", "/index.html", "text/html"},
      {"/nothing/here", "/index.html", "text/html"},
      {"/index", "/index.html", "text/html"},  // ".html" comes before the last fallback
      {"/about", "/about.html", "text/html"},
      {"/about/", "/about.html", "text/html"},  // one trailing slash is removed
      {"/docs", "/docs/index.html", "text/html"},
      {"/index.txt?_rsc=1x", "/index.txt", "text/plain"},
      {"/index.txt#part", "/index.txt", "text/plain"},
      {"/%E5%9B%B3%E9%9D%A2%20%E4%B8%80%E8%A6%A7.txt", "/図面 一覧.txt", "text/plain"},
      {"/broken.js", "/index.html", "text/html"},  // a blob that does not decompress is absent
      {"/app.mjs", "/app.mjs", "text/javascript"},
  };
  for (const auto& c : cases) {
    const auto response = serve_asset(table, c.request);
    // Even an unknown path answers 200, because the root index stands in for it.
    EXPECT_EQ(response.status, 200) << c.request;
    EXPECT_EQ(response.key, c.key) << c.request;
    EXPECT_EQ(response.content_type, c.type) << c.request;
  }
  EXPECT_EQ(serve_asset(table, "/about").body, "<html>about</html>");
}

// The last fallback needs "/index.html"; a table without it has nothing left to serve.
TEST(ServeAsset, WithoutIndexNothingFoundIsAServerError) {
  const Fixture fixture{{"/a.txt", "a"}};
  const auto response = serve_asset(fixture.table(), "/b");
  EXPECT_EQ(response.status, 500);
  EXPECT_EQ(response.content_type, "text/plain");
  EXPECT_FALSE(response.body.empty());
}

TEST(AssetTable, GetDecompressesLargeFilesFedInSteps) {
  std::string big;
  // The letters repeat after 26 steps (a, p, e, ...), so the text shrinks to a tiny stream and its
  // output is far larger than its input. The product stays below 1.6 billion and fits an int.
  for (int i = 0; i < 200000; ++i) big += static_cast<char>('a' + (i * 7919) % 26);
  const Fixture fixture{{"/big.json", big}};
  EXPECT_EQ(fixture.table().get("/big.json"), big);
  EXPECT_EQ(fixture.table().get("/absent"), std::nullopt);
}

// An escaped slash is decoded like other characters, and malformed escapes stay as written. "%FF"
// is a proper escape but its byte is not valid UTF-8, so it becomes U+FFFD.
TEST(PercentDecode, InvalidSequencesAreReplaced) {
  EXPECT_EQ(percent_decode("/a%2Fb"), "/a/b");
  EXPECT_EQ(percent_decode("/%zz%4"), "/%zz%4");
  EXPECT_EQ(percent_decode("/%FF"), "/\xEF\xBF\xBD");
}

// Computes the hash in the quoted form a Content-Security-Policy uses. Line endings are unified
// first: "a\r\nb\rc" is hashed as "a\nb\nc".
std::string script_hash(const std::string& bytes) {
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r') {
      text += '\n';
      if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else {
      text += bytes[i];
    }
  }
  unsigned char digest[32];
  unsigned int size = 0;
  EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha256(), nullptr);
  // 32 bytes encode to 44 characters plus the ending zero that the string constructor below relies
  // on, so 64 is enough.
  unsigned char encoded[64];
  EVP_EncodeBlock(encoded, digest, 32);
  return "'sha256-" + std::string(reinterpret_cast<char*>(encoded)) + "'";
}

TEST(EmbeddedPage, EachScriptHashIsTheSha256OfTheFileAsServed) {
  const AssetTable table = AssetTable::embedded();
  ASSERT_TRUE(table.get("/index.html").has_value());
  const auto listed = table.script_hashes("/index.html");
  const std::set<std::string_view> hashes(listed.begin(), listed.end());
  std::size_t scripts = 0;
  for (const auto& [key, compressed] : table.list()) {
    if (!key.ends_with(".js") && !key.ends_with(".mjs")) continue;
    ++scripts;
    const auto response = serve_asset(table, std::string(key));
    // A script that could not be unpacked would be answered with the index page, and this type
    // check would expose it.
    EXPECT_EQ(response.content_type, "text/javascript") << key;
    EXPECT_TRUE(hashes.contains(script_hash(response.body))) << key;
  }
  EXPECT_GT(scripts, 0u);
  // With the checks in the loop, equal counts mean that no listed hash lacks a script. Two scripts
  // with identical content would share one hash and break the equality.
  EXPECT_EQ(hashes.size(), scripts);
}

}  // namespace
