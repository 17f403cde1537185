#include "pdf/qpdf_driver.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <qpdf/QPDF.hh>

#include "pdf_fixture.hpp"
#include "platform/folders.hpp"

namespace mervane::pdf {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;
using namespace testing;

// A stand-in for qpdf that records its arguments and standard input, prints `message` to standard
// error and ends with `code` after `delay` seconds.
void install_fake_qpdf(const std::filesystem::path& resources, int code,
                       const std::string& message = "", int delay = 0) {
  const auto dir = resources / "resources" / "qpdf";
  std::filesystem::create_directories(dir);
  const auto script = dir / "qpdf";
  write_file(script, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + (resources / "args").string() +
                         "'\ncat > '" + (resources / "stdin").string() + "'\nsleep " +
                         std::to_string(delay) + "\necho '" + message + "' >&2\nexit " +
                         std::to_string(code) + "\n");
  ::chmod(script.c_str(), 0755);
}

std::string decrypt_output_name() {
  return "mervane_decrypt_" + std::to_string(::getpid()) + ".pdf";
}

bool decrypt_output_left() {
  return std::filesystem::exists(*platform::private_temp_dir() / decrypt_output_name());
}

class QpdfDriverTest : public ::testing::Test {
 protected:
  TempFolder folder_;
  const ResourceDir build_resources_ = std::filesystem::path(MERVANE_BINARY_DIR);
};

TEST_F(QpdfDriverTest, FindsTheToolBesideTheExecutableThenUnderTheWorkingFolder) {
  auto found = find_qpdf(build_resources_);
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, std::string(MERVANE_BINARY_DIR) + "/resources/qpdf/qpdf");

  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(folder_.path());
  const auto nowhere = folder_ / "empty";
  auto missing = find_qpdf(nowhere);
  install_fake_qpdf(folder_.path(), 0);
  auto relative = find_qpdf(nowhere);
  auto without_resource_dir = find_qpdf(std::nullopt);
  std::filesystem::current_path(previous);

  ASSERT_FALSE(missing);
  EXPECT_EQ(qpdf_error_text(missing.error()),
            "qpdfが見つかりません。resources/qpdf/ にqpdfを配置してください。");
  EXPECT_EQ(relative, "resources/qpdf/qpdf");
  EXPECT_EQ(without_resource_dir, "resources/qpdf/qpdf");
}

TEST_F(QpdfDriverTest, ProtectsAndUnprotectsWithTheRealTool) {
  const auto path = (folder_ / "plan.pdf").string();
  write_file(path, build_pdf(flat_document(2)));
  const std::string password = "my secret pw";
  ASSERT_TRUE(qpdf_encrypt(build_resources_, path, password));
  auto shown = run("qpdf --show-encryption --password='my secret pw' " + shell_quoted(path));
  EXPECT_THAT(shown.output, HasSubstr("R = 6"));

  auto wrong = qpdf_decrypt(build_resources_, path, "wrong");
  ASSERT_FALSE(wrong);
  EXPECT_THAT(qpdf_error_text(wrong.error()), StartsWith("qpdf復号に失敗: "));
  EXPECT_THAT(qpdf_error_text(wrong.error()), HasSubstr("invalid password"));
  EXPECT_FALSE(decrypt_output_left());

  auto bytes = qpdf_decrypt(build_resources_, path, password);
  ASSERT_TRUE(bytes) << qpdf_error_text(bytes.error());
  EXPECT_FALSE(decrypt_output_left());
  QPDF decrypted;
  decrypted.processMemoryFile("decrypted", reinterpret_cast<const char*>(bytes->data()),
                              bytes->size());
  EXPECT_FALSE(decrypted.isEncrypted());
  EXPECT_EQ(decrypted.getAllPages().size(), 2u);
}

TEST_F(QpdfDriverTest, PathsAndPasswordsMeanNothingToQpdf) {
  // On qpdf's command line "@x" names a file of further arguments, "-x" is an option, and in a
  // file of arguments a line break splits a password in two.
  struct Case {
    const char* name;
    std::string file;
    std::string password;
  };
  const Case cases[] = {
      {"argument file", "@plan.pdf", "pw"},
      {"option", "-plan.pdf", "pw"},
      {"line break in the password", "plan.pdf", "first\nsecond"},
      {"quotes and spaces", "plan \"a\".pdf", " \"x\" \\ y "},
  };
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(folder_.path());
  for (const auto& c : cases) {
    write_file(c.file, build_pdf(flat_document(1)));
    auto encrypted = qpdf_encrypt(build_resources_, c.file, c.password);
    ASSERT_TRUE(encrypted) << c.name << ": " << qpdf_error_text(encrypted.error());
    // Only the whole password opens it.
    const std::string first_line = c.password.substr(0, c.password.find('\n'));
    if (first_line != c.password) {
      EXPECT_FALSE(qpdf_decrypt(build_resources_, c.file, first_line)) << c.name;
    }
    auto bytes = qpdf_decrypt(build_resources_, c.file, c.password);
    ASSERT_TRUE(bytes) << c.name << ": " << qpdf_error_text(bytes.error());
    QPDF decrypted;
    decrypted.processMemoryFile("decrypted", reinterpret_cast<const char*>(bytes->data()),
                                bytes->size());
    EXPECT_FALSE(decrypted.isEncrypted()) << c.name;
    EXPECT_EQ(decrypted.getAllPages().size(), 1u) << c.name;
  }
  std::filesystem::current_path(previous);

  // An empty path would be qpdf's empty document: "decrypted" into an empty PDF.
  auto empty = qpdf_decrypt(build_resources_, "", "pw");
  ASSERT_FALSE(empty);
  EXPECT_EQ(qpdf_error_text(empty.error()),
            "qpdfの起動に失敗: No such file or directory (os error 2)");
  EXPECT_FALSE(qpdf_encrypt(build_resources_, "", "pw"));
}

TEST_F(QpdfDriverTest, TheJobTravelsOnStandardInputNotTheCommandLine) {
  install_fake_qpdf(folder_.path(), 0);
  ASSERT_TRUE(qpdf_encrypt(folder_.path(), "/x/plan a.pdf", "p w"));
  EXPECT_EQ(read_file(folder_ / "args"), "--job-json-file=/dev/stdin\n");
  EXPECT_EQ(nlohmann::json::parse(read_file(folder_ / "stdin")),
            nlohmann::json::parse(R"({"inputFile": "/x/plan a.pdf", "replaceInput": "",
                "encrypt": {"userPassword": "p w", "ownerPassword": "p w", "256bit": {}}})"));

  auto bytes = qpdf_decrypt(folder_.path(), "/x/plan a.pdf", "p w");
  ASSERT_TRUE(bytes);
  EXPECT_EQ(read_file(folder_ / "args"), "--job-json-file=/dev/stdin\n");
  const auto output = (*platform::private_temp_dir() / decrypt_output_name()).string();
  EXPECT_EQ(nlohmann::json::parse(read_file(folder_ / "stdin")),
            nlohmann::json({{"inputFile", "/x/plan a.pdf"},
                            {"password", "p w"},
                            {"decrypt", ""},
                            {"outputFile", output}}));
  EXPECT_FALSE(decrypt_output_left());
}

TEST_F(QpdfDriverTest, NonZeroExitCodesFail) {
  // Each maximal invalid part is one U+FFFD: E0 80 80 is three, a cut-off E2 82 one.
  const std::pair<const char*, const char*> messages[] = {
      {"  only warnings \xff ", "only warnings \xEF\xBF\xBD"},
      {"a \xE0\x80\x80 b \xE2\x82 c", "a \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD b \xEF\xBF\xBD c"},
      {"\xED\xA0\x80 \xF0\x90\x80 \xE3\x81\x82",
       "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD \xEF\xBF\xBD \xE3\x81\x82"}};
  for (const auto& [message, shown] : messages) {
    install_fake_qpdf(folder_.path(), 3, message);
    auto decrypted = qpdf_decrypt(folder_.path(), "a.pdf", "pw");
    ASSERT_FALSE(decrypted);
    EXPECT_EQ(qpdf_error_text(decrypted.error()), std::string("qpdf復号に失敗: ") + shown);
    EXPECT_FALSE(decrypt_output_left());
  }

  install_fake_qpdf(folder_.path(), 2, "qpdf: refused");
  auto encrypted = qpdf_encrypt(folder_.path(), "a.pdf", "pw");
  ASSERT_FALSE(encrypted);
  EXPECT_EQ(qpdf_error_text(encrypted.error()),
            "qpdfが失敗しました (code: Some(2)): qpdf: refused");
}

TEST_F(QpdfDriverTest, ARunThatDoesNotEndIsStopped) {
  install_fake_qpdf(folder_.path(), 0, "", /*delay=*/20);
  const QpdfLimits limits{std::chrono::milliseconds(300)};
  const auto start = std::chrono::steady_clock::now();
  auto encrypted = qpdf_encrypt(folder_.path(), "a.pdf", "pw", limits);
  ASSERT_FALSE(encrypted);
  EXPECT_EQ(qpdf_error_text(encrypted.error()), "qpdfがタイムアウトしました（30秒）");
  auto decrypted = qpdf_decrypt(folder_.path(), "a.pdf", "pw", limits);
  ASSERT_FALSE(decrypted);
  EXPECT_EQ(decrypted.error().kind, QpdfError::Kind::timed_out);
  EXPECT_FALSE(decrypt_output_left());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

}  // namespace
}  // namespace mervane::pdf
