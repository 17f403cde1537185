#include "pdf/overwrite_with_backup.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "log/log_capture.hpp"
#include "pdf_fixture.hpp"

namespace mervane::pdf {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using namespace testing;

class OverwriteTest : public ::testing::Test {
 protected:
  OverwriteTest() { write_file(plan_, build_pdf(flat_document(3))); }
  std::expected<void, std::string> overwrite(const std::string& target,
                                             const std::vector<config::PageSource>& sources,
                                             bool backup = true) {
    return overwrite_with_backup(target, sources, cache_, [backup] { return backup; });
  }
  std::string text_of(const std::filesystem::path& path) {
    return run("pdftotext " + shell_quoted(path) + " -").output;
  }
  // Names in the folder that look like our temporary files.
  std::vector<std::string> leftovers() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.path())) {
      const auto name = entry.path().filename().string();
      if (name.starts_with("~mervane_tmp_")) names.push_back(name);
    }
    return names;
  }

  TempFolder folder_;
  std::string plan_ = (folder_ / "plan.pdf").string();
  CacheMap cache_;
};

TEST_F(OverwriteTest, BackupHoldsTheFileAsItWasBeforeTheLastOverwrite) {
  log::Capture capture;
  ASSERT_TRUE(overwrite(plan_, {{plan_, 2, 0}, {plan_, 1, 0}, {plan_, 0, 0}}));
  const std::string after_first = read_file(plan_);
  ASSERT_TRUE(overwrite(plan_, {{plan_, 0, 90}}));

  EXPECT_EQ(read_file(plan_ + ".bak"), after_first);
  EXPECT_THAT(text_of(plan_ + ".bak"), HasSubstr("PAGE-3-MARK"));
  EXPECT_EQ(text_of(plan_), "PAGE-3-MARK\n\n\f");
  EXPECT_EQ(run("qpdf --check " + shell_quoted(plan_)).status, 0);
  EXPECT_EQ(capture.records().back(),
            "[app_lib::pdf][INFO] バックアップを作成しました: " + plan_ + ".bak");
  EXPECT_THAT(leftovers(), IsEmpty());
}

TEST_F(OverwriteTest, WithoutBackupNothingElseIsWrittenOrLogged) {
  ::chmod(plan_.c_str(), 0640);
  log::Capture capture;
  ASSERT_TRUE(overwrite(plan_, {{plan_, 1, 0}}, /*backup=*/false));
  EXPECT_FALSE(std::filesystem::exists(plan_ + ".bak"));
  EXPECT_THAT(capture.records(), IsEmpty());
  EXPECT_THAT(text_of(plan_), HasSubstr("PAGE-2-MARK"));
  struct stat info {};
  ASSERT_EQ(::stat(plan_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST_F(OverwriteTest, FailedAssemblyLeavesTheTargetAndKeepsTheBackup) {
  const std::string before = read_file(plan_);
  auto result = overwrite(plan_, {});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "ページソースが空です");
  EXPECT_EQ(read_file(plan_), before);
  EXPECT_EQ(read_file(plan_ + ".bak"), before);
  EXPECT_THAT(leftovers(), IsEmpty());

  result = overwrite(plan_, {{plan_, 7, 0}});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "ページ 8 が見つかりません (" + plan_ + ")");
  EXPECT_EQ(read_file(plan_), before);
  EXPECT_THAT(leftovers(), IsEmpty());
}

TEST_F(OverwriteTest, NewTargetIsCreatedWithoutBackup) {
  const std::string fresh = (folder_ / "fresh.pdf").string();
  ASSERT_TRUE(overwrite(fresh, {{plan_, 2, 0}}));
  EXPECT_THAT(text_of(fresh), HasSubstr("PAGE-3-MARK"));
  EXPECT_FALSE(std::filesystem::exists(fresh + ".bak"));
}

TEST_F(OverwriteTest, BareFileNameWorksInTheWorkingFolder) {
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(folder_.path());
  auto result = overwrite("plan.pdf", {{"plan.pdf", 0, 0}});
  std::filesystem::current_path(previous);
  ASSERT_TRUE(result) << result.error();
  EXPECT_TRUE(std::filesystem::exists(plan_ + ".bak"));
  EXPECT_THAT(leftovers(), IsEmpty());
}

TEST_F(OverwriteTest, NoParentFolder) {
  bool asked = false;
  for (const std::string target : {"", "/"}) {
    auto result = overwrite_with_backup(target, {{plan_, 0, 0}}, cache_, [&] {
      asked = true;
      return true;
    });
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "親ディレクトリが取得できません");
  }
  EXPECT_FALSE(asked);
}

TEST_F(OverwriteTest, ReplacementFailuresAreTold) {
  // A folder in the target's place cannot be replaced by a file.
  const auto folder_target = (folder_ / "drawings").string();
  std::filesystem::create_directory(folder_target);
  auto result = overwrite(folder_target, {{plan_, 0, 0}}, /*backup=*/false);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "ファイルの上書きに失敗しました: Is a directory (os error 21)");
  EXPECT_THAT(leftovers(), IsEmpty());

  result = overwrite(folder_target, {{plan_, 0, 0}}, /*backup=*/true);
  ASSERT_FALSE(result);
  EXPECT_THAT(result.error(), ::testing::StartsWith("バックアップの作成に失敗: "));

  for (int code : {EACCES, EPERM, EROFS, EBUSY}) {
    EXPECT_THAT(
        overwrite_failure_text(code),
        ::testing::StartsWith("ファイルを上書きできません。他のアプリケーションでファイルが開か"
                              "れている可能性があります。閉じてから再試行してください。("));
  }
  EXPECT_EQ(overwrite_failure_text(EACCES).back(), ')');
}

TEST_F(OverwriteTest, ReadOnlyTargetIsRefusedAndKept) {
  const std::string before = read_file(plan_);
  ::chmod(plan_.c_str(), 0444);
  auto result = overwrite(plan_, {{plan_, 2, 0}});
  ASSERT_FALSE(result);
  EXPECT_EQ(
      result.error(),
      "ファイルを上書きできません。他のアプリケーションでファイルが開かれている可能性があります。"
      "閉じてから再試行してください。(Permission denied (os error 13))");
  EXPECT_EQ(read_file(plan_), before);
  EXPECT_EQ(read_file(plan_ + ".bak"), before);
  EXPECT_THAT(leftovers(), IsEmpty());
}

TEST_F(OverwriteTest, LinksAreNeitherFollowedAtTheTemporaryNameNorReplaced) {
  // Someone placed a link where the temporary file goes: it must not be written through.
  const auto victim = (folder_ / "victim.txt").string();
  write_file(victim, "keep");
  const auto temp = folder_ / ("~mervane_tmp_" + std::to_string(::getpid()) + ".pdf");
  std::filesystem::create_symlink(victim, temp);
  // And the opened file is reached through a link of its own.
  const auto link = (folder_ / "link.pdf").string();
  std::filesystem::create_symlink(plan_, link);

  ASSERT_TRUE(overwrite(link, {{link, 2, 0}}, /*backup=*/false));
  EXPECT_EQ(read_file(victim), "keep");
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_THAT(text_of(plan_), HasSubstr("PAGE-3-MARK"));
  EXPECT_THAT(leftovers(), IsEmpty());
}

}  // namespace
}  // namespace mervane::pdf
