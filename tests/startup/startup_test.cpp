// The set-up step's start-up event: which first arguments open a PDF, and what the thread sends.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <mutex>
#include <thread>

#include "log/log_capture.hpp"
#include "startup/process_args.hpp"
#include "startup/setup_app.hpp"

namespace {

using namespace mervane;

// Stands in for the application and keeps each event with its arrival time. Events may arrive on
// another thread, so `mutex` guards both `events` and `at`; tests take it before reading them.
class RecordingApp : public shell::AppHandle {
 public:
  // Aborting makes a test fail loudly if the start-up step ever reaches for the context.
  const appcontext::ApplicationContext& context() const override { std::abort(); }
  void send_event(std::string_view event, const nlohmann::json& payload, EventTaken) override {
    std::lock_guard lock(mutex);
    events.emplace_back(std::string(event), payload);
    at = std::chrono::steady_clock::now();
  }
  shell::FileDialogs& file_dialogs() override { std::abort(); }
  shell::WindowControl* window(std::string_view) override { return nullptr; }
  // Tasks run at once on the calling thread, as no main loop turns here.
  void spawn_task(std::function<void()> task) override { task(); }
  void run_on_main(std::function<void()> work) override { work(); }
  void exit_loop() override {}

  std::mutex mutex;
  std::vector<std::pair<std::string, nlohmann::json>> events;
  std::chrono::steady_clock::time_point at;
};

// Gives each test a fresh folder; the process id in its name keeps test programs running side by
// side apart.
class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir =
        std::filesystem::temp_directory_path() / ("mervane-startup-" + std::to_string(::getpid()));
    // Creates `dir` as well, so it must come before the files are written.
    std::filesystem::create_directories(dir / "folder.pdf");
    std::ofstream(dir / "Plan.PDF") << "%PDF-1.7";
    std::ofstream(dir / "notes.txt") << "x";
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string path(const char* name) const { return (dir / name).string(); }

  std::filesystem::path dir;
};

TEST_F(StartupTest, FirstArgumentOpensAPdfWhenItExists) {
  struct Case {
    std::string argument;
    bool opens;
  };
  // Ending and existence must both hold: notes.txt exists but has the wrong ending, and absent.pdf
  // has the right one but no entry on disk.
  const Case cases[] = {
      {path("Plan.PDF"), true},     // capitals pass
      {path("folder.pdf"), true},   // a folder is an existing entry too
      {path("absent.pdf"), false},  // nothing there
      {path("notes.txt"), false},  {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(startup::is_pdf_argument(c.argument), c.opens) << c.argument;
  }
}

TEST_F(StartupTest, OnlyTheFirstArgumentCounts) {
  RecordingApp app;
  EXPECT_FALSE(startup::start_open_file_from_args(app, {"mervane"}));
  // Plan.PDF would open if it came first; as the second argument it is ignored.
  EXPECT_FALSE(
      startup::start_open_file_from_args(app, {"mervane", path("notes.txt"), path("Plan.PDF")}));
  EXPECT_FALSE(startup::start_open_file_from_args(app, {"mervane", path("absent.pdf")}));
  // Waits beyond the 500 ms delay, so an event sent by mistake would have arrived before the
  // check.
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  std::lock_guard lock(app.mutex);
  EXPECT_TRUE(app.events.empty());
}

TEST_F(StartupTest, EventIsSentOnceAbout500msLaterWithThePathAsGiven) {
  RecordingApp app;
  log::Capture capture;
  const auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(startup::start_open_file_from_args(app, {"mervane", path("Plan.PDF")}));
  // The wait leaves 400 ms of slack after the delay, and keeps `app` alive until the event has
  // been delivered.
  std::this_thread::sleep_for(std::chrono::milliseconds(900));

  std::lock_guard lock(app.mutex);
  ASSERT_EQ(app.events.size(), 1u);
  EXPECT_EQ(app.events[0].first, "open-file-from-args");
  EXPECT_EQ(app.events[0].second, path("Plan.PDF"));
  // `started` is taken before the call, so the measured span can't come out shorter than the real
  // delay.
  EXPECT_GE(app.at - started, std::chrono::milliseconds(500));
  EXPECT_EQ(capture.records(), std::vector<std::string>{
                                   "[app_lib][INFO] [startup] コマンドライン引数でPDFを開きます: " +
                                   path("Plan.PDF")});
}

TEST_F(StartupTest, NameThatIsNotUtf8ArrivesAsText) {
  // Archives from other systems leave names in legacy encodings on disk.
  const std::string name = (dir / "\x90\x7d\x96\xca.pdf").string();  // Shift_JIS bytes
  // The file must exist under these exact bytes, or the argument would not count as a PDF to open.
  std::ofstream(name) << "%PDF-1.7";
  RecordingApp app;
  ASSERT_TRUE(startup::start_open_file_from_args(app, {"mervane", name}));
  std::this_thread::sleep_for(std::chrono::milliseconds(900));

  std::lock_guard lock(app.mutex);
  ASSERT_EQ(app.events.size(), 1u);
  // The byte 0x7d is a plain "}" and survives; the other three each become U+FFFD. With raw bytes
  // left in, dump() would throw, as JSON text must be UTF-8.
  EXPECT_EQ(app.events[0].second.dump(),
            nlohmann::json((dir / "\uFFFD}\uFFFD\uFFFD.pdf").string()).dump());
}

// Dropping the flag moves the file to index 1, where the start-up step looks for it.
// init_process_args must run first, since the two later calls read what it stored.
TEST(ProcessArgs, AutomationFlagIsNotTheUsersArgument) {
  std::string program = "mervane", flag = "--automation", file = "/tmp/a.pdf";
  char* argv[] = {program.data(), flag.data(), file.data()};
  startup::init_process_args(3, argv);
  EXPECT_EQ(startup::collect_process_args(), (std::vector<std::string>{"mervane", "/tmp/a.pdf"}));
  EXPECT_TRUE(startup::automation_requested());
}

}  // namespace
