/*
 * Checks how qpdf is found, fed, timed out and cleaned up after, through find_qpdf, qpdf_encrypt
 * and qpdf_decrypt. Tests of real encryption pass the build folder as resource directory, so the
 * tool there runs. Tests of arguments, exit codes and time limits first put a shell script in its
 * place under the temporary folder and pass that folder instead; the script leaves what it
 * received in files that the tests read back. Leftovers are looked for in the private temporary
 * folder and beside the input file. Some tests change the working folder or the environment, which
 * belong to the whole process, so they must not run in parallel threads.
 */
#include "pdf/qpdf_driver.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <qpdf/QPDF.hh>
#include <random>
#include <set>
#include <thread>

#include "../support/scoped_env.hpp"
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
  // This is the layout find_qpdf searches below a resource directory, so passing the same
  // `resources` to the driver makes it start the script.
  const auto dir = resources / "resources" / "qpdf";
  std::filesystem::create_directories(dir);
  const auto script = dir / "qpdf";
  // The order matters: cat reads the job to its end before the sleep, so a delayed script has
  // already taken its whole input when the time limit strikes. `message` stands between single
  // quotes and so must not contain one. The script writes no output file, even with code 0.
  write_file(script, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + (resources / "args").string() +
                         "'\ncat > '" + (resources / "stdin").string() + "'\nsleep " +
                         std::to_string(delay) + "\necho '" + message + "' >&2\nexit " +
                         std::to_string(code) + "\n");
  ::chmod(script.c_str(), 0755);
}

// The name carries the id of the process that calls the driver. A copy made in a forked child has
// another name, which the kill test builds from the child's id.
std::string decrypt_output_name() {
  return "mervane_decrypt_" + std::to_string(::getpid()) + ".pdf";
}

// Sees the copy of the calling process alone; one left by a killed child goes unnoticed here.
bool decrypt_output_left() {
  return std::filesystem::exists(*platform::private_temp_dir() / decrypt_output_name());
}

class QpdfDriverTest : public ::testing::Test {
 protected:
  // Serves as work area and, with the fake tool, also as resource directory, so resources, args
  // and stdin turn up when it is listed.
  TempFolder folder_;
  const ResourceDir build_resources_ = std::filesystem::path(MERVANE_BINARY_DIR);
};

TEST_F(QpdfDriverTest, FindsTheToolBesideTheExecutableThenUnderTheWorkingFolder) {
  auto found = find_qpdf(build_resources_);
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, std::string(MERVANE_BINARY_DIR) + "/resources/qpdf/qpdf");

  // The second candidate is a relative path, so the search depends on the working folder. The
  // three results are collected first and asserted after moving back: a failed ASSERT returns at
  // once and would leave the process in a folder about to be deleted.
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(folder_.path());
  const auto nowhere = folder_ / "empty";
  // Runs before the script is installed, while neither place holds a tool.
  auto missing = find_qpdf(nowhere);
  install_fake_qpdf(folder_.path(), 0);
  auto relative = find_qpdf(nowhere);
  auto without_resource_dir = find_qpdf(std::nullopt);
  std::filesystem::current_path(previous);

  ASSERT_FALSE(missing);
  EXPECT_EQ(qpdf_error_text(missing.error()),
            "qpdfが見つかりません。resources/qpdf/ にqpdfを配置してください。");
  // The answer stays relative, so it holds just as long as the working folder does not change.
  EXPECT_EQ(relative, "resources/qpdf/qpdf");
  EXPECT_EQ(without_resource_dir, "resources/qpdf/qpdf");
}

TEST_F(QpdfDriverTest, ProtectsAndUnprotectsWithTheRealTool) {
  const auto path = (folder_ / "plan.pdf").string();
  write_file(path, build_pdf(flat_document(2)));
  const std::string password = "my secret pw";
  ASSERT_TRUE(qpdf_encrypt(build_resources_, path, password));
  // Asks the qpdf on the PATH, not the one under test. Revision 6 is the standard security handler
  // with 256-bit AES.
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
  // QPDF reads from this buffer without copying it, so `bytes` must outlive `decrypted`. No
  // password is passed, so a file that still needed one would throw here.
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
  // The names must reach the driver relative to the working folder: an absolute path starts with a
  // slash, and its "@" or "-" would no longer come first.
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(folder_.path());
  for (const auto& c : cases) {
    write_file(c.file, build_pdf(flat_document(1)));
    auto encrypted = qpdf_encrypt(build_resources_, c.file, c.password);
    ASSERT_TRUE(encrypted) << c.name << ": " << qpdf_error_text(encrypted.error());
    // Only the whole password opens it.
    const std::string first_line = c.password.substr(0, c.password.find('\n'));
    // Without a line break find gives npos and substr the whole password, so the check is skipped.
    // "first\nsecond" gives "first", which must not open the file.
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
  const auto plan = (folder_ / "plan a.pdf").string();
  write_file(plan, "plain");
  ASSERT_TRUE(qpdf_encrypt(folder_.path(), plan, "p w"));
  // The script prints each argument on a line of its own, so this one line shows that neither path
  // nor password was passed as an argument.
  EXPECT_EQ(read_file(folder_ / "args"), "--job-json-file=/dev/stdin\n");
  // qpdf writes a temporary file of ours, which then took the file's place.
  const auto temporary = (folder_ / (".plan a.pdf.tmp-" + std::to_string(::getpid()))).string();
  // Compared as parsed values, so key order and spacing in the job do not matter.
  EXPECT_EQ(nlohmann::json::parse(read_file(folder_ / "stdin")),
            nlohmann::json({{"inputFile", plan},
                            {"outputFile", temporary},
                            {"encrypt",
                             {{"userPassword", "p w"},
                              {"ownerPassword", "p w"},
                              {"256bit", nlohmann::json::object()}}}}));
  EXPECT_FALSE(std::filesystem::exists(temporary));

  // The input need not exist, as the script never opens it; the job text is what counts.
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
  // Code 3 is qpdf's "warnings only", which counts as failure here too. In the third message ED A0
  // 80 would be a surrogate, forbidden in UTF-8, and gives three marks; F0 90 80 lacks its fourth
  // byte and gives one; E3 81 82 is valid and passes unchanged. The first message also loses its
  // outer spaces.
  for (const auto& [message, shown] : messages) {
    install_fake_qpdf(folder_.path(), 3, message);
    auto decrypted = qpdf_decrypt(folder_.path(), "a.pdf", "pw");
    ASSERT_FALSE(decrypted);
    EXPECT_EQ(qpdf_error_text(decrypted.error()), std::string("qpdf復号に失敗: ") + shown);
    EXPECT_FALSE(decrypt_output_left());
  }

  // A failed encryption leaves the file as it was and nothing beside it.
  const auto plan = folder_ / "plan.pdf";
  write_file(plan, "plain");
  install_fake_qpdf(folder_.path(), 2, "qpdf: refused");
  auto encrypted = qpdf_encrypt(folder_.path(), plan, "pw");
  ASSERT_FALSE(encrypted);
  EXPECT_EQ(qpdf_error_text(encrypted.error()),
            "qpdfが失敗しました (code: Some(2)): qpdf: refused");
  EXPECT_EQ(read_file(plan), "plain");
  // The list is exact, so a leftover such as ".plan.pdf.tmp-<pid>" would fail it. args, resources
  // and stdin come from the fake tool.
  EXPECT_EQ(names_in(folder_.path()),
            (std::vector<std::string>{"args", "plan.pdf", "resources", "stdin"}));
}

TEST_F(QpdfDriverTest, AFileThatMayNotBeReplacedIsNotGivenToQpdf) {
  install_fake_qpdf(folder_.path(), 0);
  const auto plan = folder_ / "plan.pdf";
  write_file(plan, "plain");
  ::chmod(plan.c_str(), 0444);
  // Renaming over a read-only file would succeed, since that needs write permission on the folder
  // alone, so the refusal has to come from looking at the file itself. Root ignores these mode
  // bits, so the test needs an ordinary user.
  auto encrypted = qpdf_encrypt(folder_.path(), plan, "pw");
  ASSERT_FALSE(encrypted);
  EXPECT_EQ(qpdf_error_text(encrypted.error()),
            "ファイルを上書きできません。他のアプリケーションでファイルが開かれている可能性があり"
            "ます。閉じてから再試行してください。(Permission denied (os error 13))");
  EXPECT_FALSE(std::filesystem::exists(folder_ / "stdin"));
  EXPECT_EQ(read_file(plan), "plain");
}

TEST_F(QpdfDriverTest, ARunThatDoesNotEndIsStopped) {
  install_fake_qpdf(folder_.path(), 0, "", /*delay=*/20);
  const QpdfLimits limits{std::chrono::milliseconds(300)};
  const auto start = std::chrono::steady_clock::now();
  auto encrypted = qpdf_encrypt(folder_.path(), "a.pdf", "pw", limits);
  ASSERT_FALSE(encrypted);
  // The 300 ms limit is shown rounded up to a whole second.
  EXPECT_EQ(qpdf_error_text(encrypted.error()), "qpdfがタイムアウトしました（1秒）");
  auto decrypted = qpdf_decrypt(folder_.path(), "a.pdf", "pw", limits);
  ASSERT_FALSE(decrypted);
  EXPECT_EQ(decrypted.error().kind, QpdfError::Kind::timed_out);
  EXPECT_FALSE(decrypt_output_left());
  // One run left to finish would take 20 seconds, so staying below 10 shows that both were cut
  // short. The script's sleep is a separate process that inherits standard error, so waiting for
  // that pipe to close would also exceed the bound.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST_F(QpdfDriverTest, TheTimeLimitGrowsWithTheFile) {
  using std::chrono::seconds;
  const QpdfLimits limits;
  // 30 seconds plus one for each full 4 MiB: one byte short of 4 MiB adds nothing, and 1 GiB adds
  // 1024 / 4 = 256.
  const std::pair<std::uint64_t, seconds> cases[] = {
      {0, seconds(30)},
      {4 * 1024 * 1024 - 1, seconds(30)},
      {4 * 1024 * 1024, seconds(31)},
      {std::uint64_t(1) << 30, seconds(30 + 256)},
  };
  for (const auto& [size, limit] : cases) EXPECT_EQ(limits.time_limit_for(size), limit) << size;

  // A (sparse) file of 2 MiB at one second per MiB gets two seconds more than the floor.
  install_fake_qpdf(folder_.path(), 0, "", /*delay=*/20);
  const auto large = folder_ / "large.pdf";
  // resize_file needs an existing file, hence the empty one.
  write_file(large, "");
  std::filesystem::resize_file(large, 2 * 1024 * 1024);
  // 100 ms plus 2 MiB at 1 MiB per second makes 2.1 seconds, shown as 3.
  const QpdfLimits scaled{std::chrono::milliseconds(100), 1024 * 1024};
  auto decrypted = qpdf_decrypt(folder_.path(), large, "pw", scaled);
  ASSERT_FALSE(decrypted);
  EXPECT_EQ(qpdf_error_text(decrypted.error()), "qpdfがタイムアウトしました（3秒）");
  EXPECT_FALSE(decrypt_output_left());
}

// The names in `folder` that start with `prefix`.
std::set<std::string> names_starting(const std::filesystem::path& folder,
                                     const std::string& prefix) {
  std::set<std::string> names;
  for (const auto& name : names_in(folder)) {
    if (name.starts_with(prefix)) names.insert(name);
  }
  return names;
}

// Runs `work` in a child process that another child kills after `delay`, and answers the killed
// child's id once it and every program it started have ended.
pid_t killed_after(std::chrono::microseconds delay, const std::function<void()>& work) {
  // Carries the victim's id back to the caller; an exit status has room for eight bits only.
  int answer[2];
  if (::pipe(answer) != 0) return -1;
  const pid_t supervisor = ::fork();
  if (supervisor == 0) {
    // The programs of the killed child (qpdf) are handed to the supervisor, which awaits them.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    const pid_t victim = ::fork();
    if (victim == 0) {
      work();
      ::_exit(0);
    }
    // If `work` ends early, the victim stays a zombie until the loop below collects it, so its id
    // cannot pass to another process before the kill.
    std::this_thread::sleep_for(delay);
    ::kill(victim, SIGKILL);
    // Ends when no child is left, adopted ones included; an interrupted wait is repeated. The id
    // is written afterwards, so the caller cannot look at the folders while a program is still
    // writing.
    while (::waitpid(-1, nullptr, 0) > 0 || errno == EINTR) {
    }
    (void)!::write(answer[1], &victim, sizeof victim);
    ::_exit(0);
  }
  ::close(answer[1]);
  // Stays -1 if the pipe closes without an answer. The caller's own write end is closed first, as
  // it would otherwise keep the read waiting.
  pid_t victim = -1;
  (void)!::read(answer[0], &victim, sizeof victim);
  ::close(answer[0]);
  ::waitpid(supervisor, nullptr, 0);
  return victim;
}

TEST_F(QpdfDriverTest, KilledWhileQpdfRunsNothingUnprotectedOrForeignIsLeftForLong) {
  // The runtime folder of this test alone, so that no other test's copies count.
  const TempFolder runtime;
  // Forked children inherit the variable, so their copies land here too. Declared after `runtime`,
  // it is destroyed before the folder goes.
  const mervane::testing::ScopedEnv runtime_dir("XDG_RUNTIME_DIR", runtime.path().c_str());

  const std::string password = "pw";
  const auto set = (folder_ / "set.pdf").string();
  // The many pages and the extra megabyte give qpdf enough work for a kill to land in the middle
  // of a run.
  const std::string plain = padded_document(400, 1024 * 1024);
  write_file(set, plain);
  ASSERT_TRUE(qpdf_encrypt(build_resources_, set, password));
  const std::string locked = read_file(set);
  ASSERT_NE(locked, plain);

  // How long each takes, for the moments to kill at.
  auto timed = [](const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                 start);
  };
  // ASSERT_TRUE inside the lambda leaves the lambda alone: a failure marks the test as failed, but
  // the test goes on.
  const auto decrypting =
      timed([&] { ASSERT_TRUE(qpdf_decrypt(build_resources_, set, password)); });
  // Encryption is timed from the plain file, as in the rounds below.
  write_file(set, plain);
  const auto encrypting =
      timed([&] { ASSERT_TRUE(qpdf_encrypt(build_resources_, set, password)); });

  // A new seed each run varies the moments; the trace shows it on failure, so the same sequence
  // can be drawn again.
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // Decryption: the killed process's copy may stay until the next decryption, which removes it
    // with its own.
    write_file(set, locked);
    // Up to one and a half times the measured duration: at 200 ms the draw is 0 to 300 ms, so
    // kills fall before, during and after the work.
    const auto moment =
        std::uniform_int_distribution<std::int64_t>(0, decrypting.count() * 3 / 2)(random);
    const pid_t victim = killed_after(std::chrono::microseconds(moment),
                                      [&] { (void)qpdf_decrypt(build_resources_, set, password); });
    // A subset of a one-name set is either empty or exactly that name, so a copy under another
    // name fails.
    EXPECT_THAT(names_starting(runtime.path(), "mervane_decrypt_"),
                ::testing::IsSubsetOf(
                    std::set<std::string>{"mervane_decrypt_" + std::to_string(victim) + ".pdf"}));
    EXPECT_EQ(read_file(set), locked);
    ASSERT_TRUE(qpdf_decrypt(build_resources_, set, password));
    EXPECT_THAT(names_starting(runtime.path(), "mervane_decrypt_"), ::testing::IsEmpty());

    // Encryption: the file is plain or protected, whole; beside it at most a temporary file of
    // ours, which the next replacement of the file removes.
    write_file(set, plain);
    const auto encrypt_moment =
        std::uniform_int_distribution<std::int64_t>(0, encrypting.count() * 3 / 2)(random);
    const pid_t encrypt_victim = killed_after(std::chrono::microseconds(encrypt_moment), [&] {
      (void)qpdf_encrypt(build_resources_, set, password);
    });
    const std::string after = read_file(set);
    // Protected bytes cannot be compared with `locked`, because encryption draws fresh random
    // values each time; qpdf judges them instead. A half-written file would differ from `plain`
    // and fail its check.
    if (after != plain) {
      EXPECT_EQ(run("qpdf --check --password=pw " + shell_quoted(set)).status, 0);
      EXPECT_THAT(run("qpdf --show-encryption --password=pw " + shell_quoted(set)).output,
                  HasSubstr("R = 6"));
    }
    for (const auto& name : names_in(folder_.path())) {
      if (name != "set.pdf") {
        EXPECT_EQ(name, ".set.pdf.tmp-" + std::to_string(encrypt_victim));
      }
    }
    // Starts from the plain file again, whatever the kill left, so the next call performs a full
    // replacement and has to clear the dead child's temporary file.
    write_file(set, plain);
    ASSERT_TRUE(qpdf_encrypt(build_resources_, set, password));
    EXPECT_EQ(names_in(folder_.path()), std::vector<std::string>{"set.pdf"});
  }
}

}  // namespace
}  // namespace mervane::pdf
