/*
 * Drives overwrite_with_backup on real PDF files in a throwaway folder and judges it mainly by
 * what is on disk afterwards: the target's bytes or extracted text, the ".bak" beside it, and the
 * names left in the folder. The fixture builds a three-page drawing, and its helper supplies the
 * page cache and answers the backup question. Later tests plant symbolic links, run short of space
 * or kill a child process midway. The order of work that ties them together is that the backup is
 * in place before new content takes over the target, so an interruption leaves both files whole.
 */
#include "pdf/overwrite_with_backup.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <set>
#include <thread>

#include "../support/child_process_run.hpp"
#include "log/log_capture.hpp"
#include "pdf_fixture.hpp"
#include "platform/file_replacement.hpp"
#include "platform/os_error.hpp"

namespace mervane::pdf {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using namespace testing;
using mervane::testing::run_short_of_space;
using mervane::testing::SpaceLimit;

// GoogleTest builds a new fixture for each test, so a test may ruin the folder without touching
// the next one. Page indexes in a PageSource count from zero while the marks count from one: index
// 2 of the drawing carries PAGE-3-MARK.
class OverwriteTest : public ::testing::Test {
 protected:
  OverwriteTest() { write_file(plan_, build_pdf(flat_document(3))); }
  // Clears the hook so that none set during a test can fire later, when the locals its lambda
  // captured are gone.
  ~OverwriteTest() override { platform::set_before_replace_hook(nullptr); }
  std::expected<void, std::string> overwrite(const std::string& target,
                                             const std::vector<config::PageSource>& sources,
                                             bool backup = true) {
    return overwrite_with_backup(target, sources, cache_, [backup] { return backup; });
  }
  // pdftotext writes to standard output because of the "-" and ends each page with a form feed, so
  // comparing the whole text also proves the page count.
  std::string text_of(const std::filesystem::path& path) {
    return run("pdftotext " + shell_quoted(path) + " -").output;
  }
  // Names in the folder that look like our temporary files.
  std::vector<std::string> leftovers() {
    // Sees only the drawing's temporaries. The backup's are named like ".plan.pdf.bak.tmp-<pid>"
    // and go unnoticed here; tests that care about those compare the full listing from names_in.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.path())) {
      const auto name = entry.path().filename().string();
      if (name.starts_with("~mervane_tmp_")) names.push_back(name);
    }
    return names;
  }

  // Must stay declared before plan_, whose initialiser reads it; members are initialised in
  // declaration order.
  TempFolder folder_;
  std::string plan_ = (folder_ / "plan.pdf").string();
  CacheMap cache_;
};

TEST_F(OverwriteTest, BackupHoldsTheFileAsItWasBeforeTheLastOverwrite) {
  log::Capture capture;
  ASSERT_TRUE(overwrite(plan_, {{plan_, 2, 0}, {plan_, 1, 0}, {plan_, 0, 0}}));
  const std::string after_first = read_file(plan_);
  // Index 0 now means the old page 3, because the first overwrite reversed the pages. Pages served
  // from the drawing as it was before that would yield PAGE-1-MARK instead.
  ASSERT_TRUE(overwrite(plan_, {{plan_, 0, 90}}));

  EXPECT_EQ(read_file(plan_ + ".bak"), after_first);
  EXPECT_THAT(text_of(plan_ + ".bak"), HasSubstr("PAGE-3-MARK"));
  EXPECT_EQ(text_of(plan_), "PAGE-3-MARK\n\n\f");
  // qpdf exits with 0 only when it finds neither errors nor warnings.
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
  // Renaming a new file into place does not keep the old one's mode, so it has to be carried over.
  // 0640 shows this where 0644 might not, since that is what a new file often gets under a umask
  // of 022.
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST_F(OverwriteTest, FailedAssemblyLeavesTheTargetAndKeepsTheBackup) {
  const std::string before = read_file(plan_);
  // No sources means assembly fails, yet the backup is already written by then, which is why the
  // ".bak" is expected to equal the untouched drawing.
  auto result = overwrite(plan_, {});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "ページソースが空です");
  EXPECT_EQ(read_file(plan_), before);
  EXPECT_EQ(read_file(plan_ + ".bak"), before);
  EXPECT_THAT(leftovers(), IsEmpty());

  // Index 7 is beyond the three pages; the message counts from one and so names page 8.
  result = overwrite(plan_, {{plan_, 7, 0}});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "ページ 8 が見つかりません (" + plan_ + ")");
  EXPECT_EQ(read_file(plan_), before);
  EXPECT_THAT(leftovers(), IsEmpty());
}

TEST_F(OverwriteTest, NewTargetIsCreatedWithoutBackup) {
  const std::string fresh = (folder_ / "fresh.pdf").string();
  // The helper answers yes to a backup here, but there is no earlier file to keep, so no ".bak"
  // may appear.
  ASSERT_TRUE(overwrite(fresh, {{plan_, 2, 0}}));
  EXPECT_THAT(text_of(fresh), HasSubstr("PAGE-3-MARK"));
  EXPECT_FALSE(std::filesystem::exists(fresh + ".bak"));
}

TEST_F(OverwriteTest, BareFileNameWorksInTheWorkingFolder) {
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(folder_.path());
  // A bare name has an empty parent path, which must be taken as the working folder and not as a
  // missing parent.
  auto result = overwrite("plan.pdf", {{"plan.pdf", 0, 0}});
  // Put back before the assertions: a failing ASSERT leaves the test at once, and the working
  // folder is shared by the whole process.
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
  // The path is rejected before the callback is consulted, so a user would not be asked about a
  // backup for an overwrite that cannot happen.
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

  // Refused before any backup is made.
  result = overwrite(folder_target, {{plan_, 0, 0}}, /*backup=*/true);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "ファイルの上書きに失敗しました: Is a directory (os error 21)");
  EXPECT_FALSE(std::filesystem::exists(folder_target + ".bak"));

  // These four codes share the text about the file being open elsewhere, followed by the system's
  // own message in parentheses; EISDIR above gets the general text.
  for (int code : {EACCES, EPERM, EROFS, EBUSY}) {
    EXPECT_THAT(
        overwrite_failure_text(platform::file_error(code)),
        ::testing::StartsWith("ファイルを上書きできません。他のアプリケーションでファイルが開か"
                              "れている可能性があります。閉じてから再試行してください。("));
  }
  EXPECT_EQ(overwrite_failure_text(platform::file_error(EACCES)).back(), ')');
}

TEST_F(OverwriteTest, ReadOnlyTargetIsRefusedAndKept) {
  const std::string before = read_file(plan_);
  ::chmod(plan_.c_str(), 0444);
  // A rename needs write permission on the folder, not on the file it replaces, so a read-only
  // target would not stop it. The refusal has to come from a check of the target itself, made
  // before the backup.
  auto result = overwrite(plan_, {{plan_, 2, 0}});
  ASSERT_FALSE(result);
  EXPECT_EQ(
      result.error(),
      "ファイルを上書きできません。他のアプリケーションでファイルが開かれている可能性があります。"
      "閉じてから再試行してください。(Permission denied (os error 13))");
  EXPECT_EQ(read_file(plan_), before);
  // Nothing else was written either: a refused overwrite makes no backup.
  EXPECT_FALSE(std::filesystem::exists(plan_ + ".bak"));
  EXPECT_THAT(leftovers(), IsEmpty());
}

TEST_F(OverwriteTest, LinksBesideTheDrawingChangeNothingButWhatTheUserSaves) {
  // Files elsewhere that a planted link may point at; each must keep its bytes.
  TempFolder elsewhere;
  const auto unrelated = (elsewhere / "unrelated.pdf").string();
  const auto real_plan = (elsewhere / "real-plan.pdf").string();
  const auto other_folder = elsewhere / "folder";
  const std::string plan_bytes = read_file(plan_);
  const std::string nine_pages = build_pdf(flat_document(9));
  const auto link = (folder_ / "link.pdf").string();
  struct Case {
    const char* name;
    // Runs inside the loop, once both folders have been rebuilt, so the links it makes are the
    // only difference between cases.
    std::function<void()> plant;
    std::string target;
    const char* error;    // empty: the overwrite succeeds
    std::string written;  // the file that holds the new content
    std::string backup;   // the backup's path, holding the old content; empty: none
  };
  // Each link would betray being followed in its own way: the unrelated drawing would change,
  // "new.pdf" would appear, the self-link would fail to open, or the folder would gain a file.
  // When the target is a link, the content goes to the file it points at, but the backup lies
  // beside the link.
  const Case cases[] = {
      {"backup links to another drawing",
       [&] { std::filesystem::create_symlink(unrelated, plan_ + ".bak"); }, plan_, "", plan_,
       plan_ + ".bak"},
      {"backup links to nothing",
       [&] { std::filesystem::create_symlink(elsewhere / "new.pdf", plan_ + ".bak"); }, plan_, "",
       plan_, plan_ + ".bak"},
      {"backup links to itself",
       [&] { std::filesystem::create_symlink("plan.pdf.bak", plan_ + ".bak"); }, plan_, "", plan_,
       plan_ + ".bak"},
      {"backup links to a folder",
       [&] { std::filesystem::create_symlink(other_folder, plan_ + ".bak"); }, plan_, "", plan_,
       plan_ + ".bak"},
      {"target links to the drawing elsewhere",
       [&] { std::filesystem::create_symlink(real_plan, link); }, link, "", real_plan,
       link + ".bak"},
      {"target links in a loop",
       [&] {
         std::filesystem::create_symlink("loop-b.pdf", link);
         std::filesystem::create_symlink("link.pdf", folder_ / "loop-b.pdf");
       },
       link, "ファイルの上書きに失敗しました: Too many levels of symbolic links (os error 40)", "",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Removing a symbolic link deletes the link and not what it points at, so leftovers of the
    // previous case go one by one.
    for (const auto& name : names_in(folder_.path())) std::filesystem::remove(folder_ / name);
    std::filesystem::remove_all(elsewhere.path());
    std::filesystem::create_directories(other_folder);
    write_file(plan_, plan_bytes);
    write_file(real_plan, plan_bytes);
    write_file(unrelated, nine_pages);
    c.plant();
    // Listed after planting, so that the planted links count as part of the state to be kept.
    const auto before_here = names_in(folder_.path());
    const auto before_elsewhere = names_in(elsewhere.path());

    auto result = overwrite(c.target, {{c.target, 2, 0}});
    if (*c.error != '\0') {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error(), c.error);
      EXPECT_EQ(names_in(folder_.path()), before_here);
    } else {
      ASSERT_TRUE(result) << result.error();
      EXPECT_EQ(text_of(c.written), "PAGE-3-MARK\n\n\f");
      // Needed beside the byte comparison, because read_file would follow a link that was still
      // there.
      EXPECT_FALSE(std::filesystem::is_symlink(c.backup));
      EXPECT_EQ(read_file(c.backup), plan_bytes);
    }
    // Nothing changed elsewhere but the file the user saves.
    EXPECT_EQ(read_file(unrelated), nine_pages);
    EXPECT_THAT(names_in(other_folder), IsEmpty());
    // Catches a file created through the dangling link, which no comparison of existing files
    // would show.
    EXPECT_EQ(names_in(elsewhere.path()), before_elsewhere);
    if (c.written != real_plan) {
      EXPECT_EQ(read_file(real_plan), plan_bytes);
    }
    if (c.target == link) {
      EXPECT_TRUE(std::filesystem::is_symlink(link));
    }
    EXPECT_THAT(leftovers(), IsEmpty());
  }
}

TEST_F(OverwriteTest, LinksAreNeitherFollowedAtTheTemporaryNameNorReplaced) {
  // Someone placed a link where the temporary file goes: it must not be written through.
  const auto victim = (folder_ / "victim.txt").string();
  write_file(victim, "keep");
  // The overwrite runs in this very process, so its own id gives the exact name it will want for
  // its temporary file.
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

TEST_F(OverwriteTest, ShortOfSpaceTheFilesStayAsTheyWereAndTheCauseIsTold) {
  const auto disk = folder_ / "disk";
  const auto plan = (disk / "plan.pdf").string();
  const auto sheet = (disk / "sheet.pdf").string();
  const std::string older_backup = build_pdf(flat_document(1));
  struct Case {
    const char* name;
    std::string plan_bytes;
    std::vector<config::PageSource> sources;
    const char* head;          // of the error text
    const char* backup_holds;  // "older" or "plan"
  };
  // A large drawing does not fit beside itself for its backup; a small one does, and then its
  // new content with a large sheet does not.
  const Case cases[] = {
      {"backup",
       padded_document(2, 40 * 1024),
       {{plan, 1, 0}, {plan, 0, 0}},
       "バックアップの作成に失敗: ",
       "older"},
      {"new content",
       build_pdf(flat_document(2)),
       {{plan, 1, 0}, {sheet, 0, 0}},
       "PDF保存失敗: ",
       "plan"},
  };
  for (const auto& c : cases) {
    for (auto limit : {SpaceLimit::small_file_system, SpaceLimit::file_size_limit}) {
      SCOPED_TRACE(std::string(c.name) + ", " + name_of(limit));
      std::filesystem::remove_all(disk);
      std::filesystem::create_directory(disk);
      const auto outcome = run_short_of_space(
          limit, disk, 16 * 1024,
          [&] {
            write_file(plan, c.plan_bytes);
            write_file(plan + ".bak", older_backup);
            write_file(sheet, padded_document(1, 40 * 1024));
          },
          [&] {
            // Findings are gathered in one string, because outcome.report is how they get back to
            // the assertions below.
            auto result = overwrite_with_backup(plan, c.sources, cache_, [] { return true; });
            std::string report = result ? "overwritten" : result.error();
            report += read_file(plan) == c.plan_bytes ? "; plan kept" : "; plan changed";
            const std::string backup = read_file(plan + ".bak");
            // Anything that is neither the earlier backup nor the drawing counts as damaged, a
            // half-written copy included.
            report += backup == older_backup   ? "; backup older"
                      : backup == c.plan_bytes ? "; backup plan"
                                               : "; backup damaged";
            report += ";";
            for (const auto& name : names_in(disk)) {
              if (name != "filler") report += " " + name;
            }
            return report;
          });
      // This kind of limit cannot be set up here, so the combination is passed over without
      // failing.
      if (outcome.report == "unavailable") continue;
      ASSERT_TRUE(outcome.exited);
      // For the "backup" case this reads: the head, the system's error text, "; plan kept; backup
      // older; plan.pdf plan.pdf.bak sheet.pdf". The closing list also proves that no temporary
      // file stayed behind.
      EXPECT_EQ(outcome.report, c.head + platform::os_error_text(error_of(limit)) +
                                    "; plan kept; backup " + c.backup_holds +
                                    "; plan.pdf plan.pdf.bak sheet.pdf");
    }
  }
}

TEST_F(OverwriteTest, KilledAtAnyMomentTheFilesAreOldOrNewAndTheNextOverwriteTidiesUp) {
  // Large enough that the overwrite takes a while to kill it in.
  const std::string old_bytes = build_pdf(flat_document(300));
  const std::string older_backup = build_pdf(flat_document(1));
  std::vector<config::PageSource> reversed;
  // Tests before decrementing, so the unsigned n runs from 299 down to 0 and stops without
  // wrapping.
  for (std::uint64_t n = 300; n-- > 0;) reversed.push_back({plan_, n, 0});

  // The new content, and how long an overwrite takes, from a run on a copy.
  TempFolder reference;
  const auto copy = (reference / "plan.pdf").string();
  write_file(copy, old_bytes);
  std::vector<config::PageSource> reversed_copy = reversed;
  // The sources must name the copy: plan_ still holds the fixture's three pages at this point, so
  // index 299 would not be found there.
  for (auto& source : reversed_copy) source.file_path = copy;
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(overwrite_with_backup(copy, reversed_copy, cache_, [] { return true; }));
  const auto duration = std::chrono::steady_clock::now() - start;
  // Compared byte for byte with what the children write, so equal pages must give equal output
  // whatever the path or process; a timestamp or random id in the PDF would break the checks.
  const std::string new_bytes = read_file(copy);

  // Starts the overwrite in a child, which `kill_it` kills or which kills itself just before its
  // `replace_to_die_at`th rename (none when 0). Checks that the drawing and its backup are whole
  // and that nothing but temporary files of killed children lies beside them; answers the child's
  // process id and what it left. (A child killed before it came to clear the folder leaves its
  // predecessors' files there too.)
  std::set<std::string> killed_temporaries;
  const auto killed_overwrite = [&](int replace_to_die_at,
                                    const std::function<void(pid_t)>& kill_it) {
    write_file(plan_, old_bytes);
    write_file(plan_ + ".bak", older_backup);
    const pid_t child = ::fork();
    if (child == 0) {
      int replaces = 0;
      // Set in the child only; after the fork the parent's hook is a separate copy. The count is
      // raised first, so 1 dies before the first rename, and 0 never matches.
      platform::set_before_replace_hook([&] {
        if (++replaces == replace_to_die_at) ::raise(SIGKILL);
      });
      (void)overwrite_with_backup(plan_, reversed, cache_, [] { return true; });
      ::_exit(0);
    }
    kill_it(child);
    // Waits until the child is really gone before looking at the folder. Reaping also frees its
    // process id, without which the next overwrite could take the dead child for a running one and
    // leave its files.
    int status = 0;
    ::waitpid(child, &status, 0);
    const std::string pid = std::to_string(child);
    killed_temporaries.insert("~mervane_tmp_" + pid + ".pdf");
    killed_temporaries.insert(".plan.pdf.bak.tmp-" + pid);

    const std::string plan = read_file(plan_);
    const std::string backup = read_file(plan_ + ".bak");
    EXPECT_TRUE(plan == old_bytes || plan == new_bytes) << "the drawing is damaged";
    EXPECT_TRUE(backup == older_backup || backup == old_bytes) << "the backup is damaged";
    // New content beside the older backup would mean the previous drawing is lost, so this pairing
    // is forbidden even though each file is whole.
    if (plan == new_bytes) {
      EXPECT_TRUE(backup == old_bytes) << "the drawing was saved before its backup";
    }
    std::set<std::string> left;
    for (const auto& name : names_in(folder_.path())) {
      if (name == "plan.pdf" || name == "plan.pdf.bak") continue;
      EXPECT_TRUE(killed_temporaries.contains(name)) << name;
      left.insert(name);
    }
    return std::pair(pid, left);
  };

  // At random moments of the whole overwrite.
  const unsigned seed = std::random_device{}();
  // Prints the seed with a failure, so the same delays can be drawn again.
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  // Reaches half as far again as the measured run: 20 ms gives 0 to 30000 microseconds, so some
  // kills come after the overwrite has finished.
  std::uniform_int_distribution<std::int64_t> moment(
      0, std::chrono::duration_cast<std::chrono::microseconds>(duration).count() * 3 / 2);
  for (int round = 0; round < 12; ++round) {
    // The 0 keeps the child from killing itself. A child that has already ended is not yet reaped,
    // so its id still belongs to it when the signal is sent.
    killed_overwrite(0, [&](pid_t child) {
      std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
      ::kill(child, SIGKILL);
    });
  }

  // And just before each of the two renames, when the temporary files are complete.
  const auto [backup_killed, backup_left] = killed_overwrite(1, [](pid_t) {});
  EXPECT_TRUE(read_file(plan_ + ".bak") == older_backup);
  EXPECT_TRUE(backup_left.contains(".plan.pdf.bak.tmp-" + backup_killed));
  // The second rename is the drawing's, so by now the backup already holds the old bytes while the
  // drawing is unchanged.
  const auto [plan_killed, plan_left] = killed_overwrite(2, [](pid_t) {});
  EXPECT_TRUE(read_file(plan_) == old_bytes);
  EXPECT_TRUE(read_file(plan_ + ".bak") == old_bytes);
  EXPECT_TRUE(plan_left.contains("~mervane_tmp_" + plan_killed + ".pdf"));
  // The second child cleared the first one's backup file on its way.
  EXPECT_FALSE(plan_left.contains(".plan.pdf.bak.tmp-" + backup_killed));

  // The next overwrite removes the temporary files of processes that no longer run, of the backup
  // as of the drawing.
  write_file(folder_ / (".plan.pdf.bak.tmp-" + backup_killed), "left");
  ASSERT_TRUE(overwrite(plan_, {{plan_, 0, 0}}));
  // Compares the full listing, so it also covers the dot-named backup temporaries that leftovers()
  // does not look for.
  EXPECT_EQ(names_in(folder_.path()), (std::vector<std::string>{"plan.pdf", "plan.pdf.bak"}));
}

}  // namespace
}  // namespace mervane::pdf
