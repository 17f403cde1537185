/*
 * Tests minisign key parsing and signature checking against keys generated for each test. The
 * fixture makes a signer, parses its public key file and writes the signed data to a temporary
 * file; the tests then vary the signature, the signer or the key text. Nothing depends on a stored
 * key.
 */
#include "updater/minisign.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "signing_fixture.hpp"

namespace mervane::updater {
namespace {

class Minisign : public ::testing::Test {
 protected:
  std::filesystem::path write(const std::string& data) {
    // ctest runs each test in a process of its own, side by side: one file per test and process.
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const auto path = std::filesystem::path(::testing::TempDir()) /
                      (std::string("minisign-") + test->name() + "-" + std::to_string(getpid()));
    // The unnamed stream is destroyed at the end of this statement, so the data is flushed and
    // closed before a test reads the file.
    std::ofstream(path, std::ios::binary) << data;
    return path;
  }
  // Must stay declared before key, whose initializer uses it; members are initialized in
  // declaration order.
  test::SigningKey signer = test::SigningKey::make();
  MinisignPublicKey key = *parse_minisign_public_key(signer.public_key_file());
};

TEST_F(Minisign, AcceptsGoodSignaturesInBothFormsAndEncodings) {
  const auto file = write("package bytes");
  EXPECT_TRUE(verify_minisign(file, signer.sign("package bytes"), key));
  EXPECT_TRUE(verify_minisign(file, signer.sign("package bytes", false), key));
  EXPECT_TRUE(verify_minisign(file, test::base64(signer.sign("package bytes")), key));
  // The key line alone is a key too.
  const auto key_file = signer.public_key_file();
  // Drops the comment line by starting after the first newline.
  const auto line = key_file.substr(key_file.find('\n') + 1);
  EXPECT_TRUE(
      verify_minisign(file, signer.sign("package bytes"), *parse_minisign_public_key(line)));
  // So is the whole file in base64.
  EXPECT_TRUE(verify_minisign(file, signer.sign("package bytes"),
                              *parse_minisign_public_key(test::base64(key_file))));
}

TEST_F(Minisign, RefusesWhatDoesNotVerify) {
  const auto file = write("package bytes");
  const auto good = signer.sign("package bytes");
  auto forged_comment = good;
  // Changes one letter and keeps the length, leaving the signature lines as they were. If
  // "timestamp" were absent, replace would throw, so the case cannot pass on an unaltered text.
  forged_comment.replace(forged_comment.find("timestamp"), 9, "timestamq");
  const auto other = test::SigningKey::make();
  auto other_with_our_id = other;
  // Only the id is copied; the key pair stays the other one. This case fails if verification
  // merely compares ids.
  other_with_our_id.id = signer.id;
  const struct {
    const char* what;
    std::string signature;
  } cases[] = {
      {"other data", signer.sign("other bytes")},
      {"other key", other.sign("package bytes")},
      {"other key claiming our id", other_with_our_id.sign("package bytes")},
      {"altered trusted comment", forged_comment},
      {"empty", ""},
      {"garbage", "untrusted comment: x\nnot base64!\ntrusted comment: y\nzz\n"},
  };
  for (const auto& c : cases) EXPECT_FALSE(verify_minisign(file, c.signature, key)) << c.what;
}

TEST_F(Minisign, AKeyThatIsNoMinisignKeyIsAnError) {
  // Each text must give an empty result; an exception would end the test before the remaining
  // texts are tried.
  for (const char* text : {"", "untrusted comment: nothing\n", "AAAA", "RWQ="}) {
    EXPECT_FALSE(parse_minisign_public_key(text)) << text;
  }
}

}  // namespace
}  // namespace mervane::updater
