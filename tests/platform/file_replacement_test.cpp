/*
 * Exercises file replacement on a real folder, checking after an operation both the target's bytes
 * and the full list of names, so that a forgotten temporary file shows up as an extra entry. The
 * fixture gives a test its own folder and clears the hook that runs before the replace. The tests
 * cover what survives a replacement, which targets and sources are refused, and which leftover
 * temporaries are cleaned up, judged by the process id in their names.
 */
#include "platform/file_replacement.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace mervane::platform {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so comparisons with non-empty content
// also prove that the file exists.
std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void write_bytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The folder name joins the test's name and the process id, so tests running side by side in
// separate processes do not share a folder.
class FileReplacementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("mervane-replace-" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
               std::to_string(getpid()));
    // A crashed earlier run may have left a folder under the same name and id.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override {
    // The hook is not tied to the fixture object, and a test may set one that refers to its own
    // local variables; it must be gone before the next test replaces a file.
    set_before_replace_hook(nullptr);
    fs::remove_all(folder_);
  }

  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no defined order, so the names are sorted to compare with literal
    // lists.
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path folder_;
};

// The id of a process that has ended.
pid_t ended_process() {
  const pid_t child = fork();
  // _exit leaves without running the exit handlers or flushing the buffers copied from the test
  // program.
  if (child == 0) _exit(0);
  int status = 0;
  // Until it is collected, the child would stay a zombie and its id would still name a process.
  waitpid(child, &status, 0);
  return child;
}

TEST_F(FileReplacementTest, ReplacesWholeKeepingModeAndLinks) {
  const fs::path file = folder_ / "plan.json";
  // Longer than the replacement, so that overwriting in place without truncating would leave a
  // visible tail.
  write_bytes(file, "old content that is longer than the new one");
  // 0640 differs from the 0644 that a new file gets further down, so finding it again shows that
  // the mode was carried over.
  ASSERT_EQ(chmod(file.c_str(), 0640), 0);
  fs::create_symlink("plan.json", folder_ / "link.json");

  // Going through the link must change the file it points to and leave the link itself in place.
  ASSERT_TRUE(replace_file(folder_ / "link.json", "new").has_value());
  EXPECT_EQ(read_bytes(file), "new");
  EXPECT_TRUE(fs::is_symlink(folder_ / "link.json"));
  struct stat info {};
  ASSERT_EQ(stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);

  // The mask is pinned so that the result does not depend on the caller's environment: 0666 with
  // 022 cleared gives 0644.
  const mode_t old_mask = umask(022);
  ASSERT_TRUE(replace_file(folder_ / "fresh.json", "x").has_value());
  umask(old_mask);
  ASSERT_EQ(stat((folder_ / "fresh.json").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0644u);
  EXPECT_EQ(entries(), (std::vector<std::string>{"fresh.json", "link.json", "plan.json"}));
}

TEST_F(FileReplacementTest, RefusesTargetsThatAreNotRegularFiles) {
  ASSERT_EQ(mkfifo((folder_ / "pipe").c_str(), 0644), 0);
  fs::create_symlink("pipe", folder_ / "link-to-pipe");
  fs::create_directory(folder_ / "folder");
  // Creating a device node usually needs privileges; without them this case is left out instead of
  // failing the test.
  const bool device = mknod((folder_ / "device").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;

  struct Case {
    const char* name;
    FileErrorKind kind;
    const char* text;
  };
  // The link is judged by what it points to. The last case fails because its parent folder does
  // not exist, not because the target is missing: a missing target in an existing folder is simply
  // created.
  const Case cases[] = {
      {"pipe", FileErrorKind::not_regular_file, "通常のファイルではありません"},
      {"link-to-pipe", FileErrorKind::not_regular_file, "通常のファイルではありません"},
      {"folder", FileErrorKind::not_regular_file, "Is a directory (os error 21)"},
      {"device", FileErrorKind::not_regular_file, "通常のファイルではありません"},
      {"missing/file", FileErrorKind::not_found, "No such file or directory (os error 2)"},
  };
  for (const auto& c : cases) {
    if (std::string(c.name) == "device" && !device) continue;
    SCOPED_TRACE(c.name);
    auto replaced = replace_file(folder_ / c.name, "bytes");
    ASSERT_FALSE(replaced.has_value());
    EXPECT_EQ(replaced.error().kind, c.kind);
    EXPECT_EQ(replaced.error().text(), c.text);
  }
  EXPECT_TRUE(fs::is_fifo(folder_ / "pipe"));
  if (device) {
    EXPECT_TRUE(fs::is_character_file(folder_ / "device"));
  }
  std::vector<std::string> expected{"folder", "link-to-pipe", "pipe"};
  // "device" sorts before "folder", so inserting it at the front keeps the list in the order
  // entries() returns.
  if (device) expected.insert(expected.begin(), "device");
  EXPECT_EQ(entries(), expected);
}

TEST_F(FileReplacementTest, AFileThatNobodyMayWriteIsRefusedEvenToTheSuperuser) {
  const fs::path file = folder_ / "kept.pdf";
  write_bytes(file, "kept");
  ASSERT_EQ(chmod(file.c_str(), 0444), 0);
  // Renaming over a file needs write permission on the folder, not on the file, and the superuser
  // passes permission checks anyway. The refusal therefore has to come from looking at the mode
  // bits.
  auto replaced = replace_file(file, "new");
  ASSERT_FALSE(replaced.has_value());
  EXPECT_EQ(replaced.error().kind, FileErrorKind::permission_denied);
  EXPECT_EQ(read_bytes(file), "kept");
  EXPECT_EQ(entries(), std::vector<std::string>{"kept.pdf"});
}

TEST_F(FileReplacementTest, AFailedReplaceLeavesTheTargetAndNoTemporaryFile) {
  const fs::path file = folder_ / "settings.json";
  write_bytes(file, "old");
  // The write goes through; the replace itself then fails.
  set_before_replace_hook([&] {
    // Turning the target into a folder at this moment makes the final rename fail with error 21,
    // after the temporary file has been written.
    fs::remove(file);
    fs::create_directory(file);
  });
  auto replaced = replace_file(file, "new");
  ASSERT_FALSE(replaced.has_value());
  EXPECT_EQ(replaced.error().text(), "Is a directory (os error 21)");
  // The one remaining entry is the folder made by the hook; the temporary file is gone.
  EXPECT_EQ(entries(), std::vector<std::string>{"settings.json"});
}

TEST_F(FileReplacementTest, TemporariesOfEndedProcessesGoAtTheNextReplacement) {
  const ReplaceOptions options{.new_file_mode = 0666, .temp_prefix = "~t_", .temp_suffix = ".pdf"};
  const std::string dead = std::to_string(ended_process());
  // Both forms of a temporary name count as stale: prefix, process id and suffix, and the same
  // with a dash and a number after the id.
  const std::vector<std::string> stale{"~t_" + dead + ".pdf", "~t_" + dead + "-3.pdf"};
  // A running process's temporary (pid 1 runs always), and names that only look alike.
  const std::vector<std::string> kept{"~t_1.pdf", "~t_" + dead + ".pdf.bak", "~t_" + dead + "x.pdf",
                                      "~t_.pdf", "plan.pdf"};
  for (const auto& name : stale) write_bytes(folder_ / name, "stale");
  for (const auto& name : kept) write_bytes(folder_ / name, "kept");

  // The target is itself one of the kept names, so the list of names stays the same while its
  // content changes.
  ASSERT_TRUE(replace_file(folder_ / "plan.pdf", "new", options).has_value());
  std::vector<std::string> expected = kept;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(entries(), expected);
  EXPECT_EQ(read_bytes(folder_ / "plan.pdf"), "new");
}

TEST_F(FileReplacementTest, ThisProcessesIdIsStaleUnlessOneOfItsReplacementsHoldsIt) {
  // Left by an earlier process that had this id, or put there by someone else: a link whose
  // target must stay.
  const ReplaceOptions options{.new_file_mode = 0666, .temp_prefix = "~t_", .temp_suffix = ".pdf"};
  const std::string own = "~t_" + std::to_string(getpid()) + ".pdf";
  write_bytes(folder_ / "victim", "keep");
  // If the temporary were opened through this link, the write would land in the victim file; the
  // link has to be removed first.
  fs::create_symlink("victim", folder_ / own);

  auto first = FileReplacement::begin(folder_ / "a.pdf", options);
  ASSERT_TRUE(first.has_value());
  // The plain name without a number is taken, which shows that the leftover was cleared and not
  // merely avoided.
  EXPECT_EQ(first->temp_path().filename(), own);
  EXPECT_FALSE(fs::is_symlink(first->temp_path()));
  ASSERT_TRUE(first->write("a").has_value());
  // A second replacement in the folder leaves the first one's file alone.
  ASSERT_TRUE(replace_file(folder_ / "b.pdf", "b", options).has_value());
  // The commit needs its temporary file, so it would fail if the second replacement had cleaned it
  // up as stale.
  ASSERT_TRUE(first->commit().has_value());
  EXPECT_EQ(read_bytes(folder_ / "a.pdf"), "a");
  EXPECT_EQ(read_bytes(folder_ / "victim"), "keep");
  EXPECT_EQ(entries(), (std::vector<std::string>{"a.pdf", "b.pdf", "victim"}));
}

TEST_F(FileReplacementTest, ReplacingWithACopy) {
  const fs::path source = folder_ / "plan.pdf";
  std::string bytes(300 * 1024, '\0');
  // 7 and 251 share no factor, so the pattern repeats after 251 bytes and does not line up with
  // power-of-two buffers; a lost or swapped block would change the content.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 % 251);
  write_bytes(source, bytes);
  write_bytes(folder_ / "plan.pdf.bak", "older");
  ASSERT_TRUE(replace_file_with_copy(folder_ / "plan.pdf.bak", source).has_value());
  EXPECT_EQ(read_bytes(folder_ / "plan.pdf.bak"), bytes);

  ASSERT_EQ(mkfifo((folder_ / "pipe").c_str(), 0644), 0);
  fs::create_directory(folder_ / "folder");
  struct Case {
    const char* source;
    FileErrorKind kind;
  };
  // A pipe is refused without waiting for a writer.
  for (const Case& c :
       {Case{"missing", FileErrorKind::not_found}, Case{"pipe", FileErrorKind::not_regular_file},
        Case{"folder", FileErrorKind::not_regular_file}}) {
    SCOPED_TRACE(c.source);
    auto copied = replace_file_with_copy(folder_ / "plan.pdf.bak", folder_ / c.source);
    ASSERT_FALSE(copied.has_value());
    EXPECT_EQ(copied.error().kind, c.kind);
    // A refused source must leave the target with the bytes of the earlier successful copy.
    EXPECT_EQ(read_bytes(folder_ / "plan.pdf.bak"), bytes);
  }
  EXPECT_EQ(entries(), (std::vector<std::string>{"folder", "pipe", "plan.pdf", "plan.pdf.bak"}));
}

}  // namespace
}  // namespace mervane::platform
