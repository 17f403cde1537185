// Paths from the page that name no regular file, or that hold a NUL character, sent through the
// test host as the page sends them: each command refuses them in its own words before it reads or
// writes anything, and nothing on disk changes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <future>
#include <nlohmann/json.hpp>
#include <set>

#include "../pdf/pdf_fixture.hpp"
#include "testhost_suite.hpp"

namespace {

namespace fs = std::filesystem;
namespace pdft = mervane::pdf::testing;
using mervane::testing::HttpResponse;
using mervane::testing::TestHostSuite;
using nlohmann::json;
using namespace std::chrono_literals;

// The program's own wording for pipes and devices. A folder gets the system's error text instead,
// so the tests keep the two reasons apart.
const std::string kNotRegular = "通常のファイルではありません";
const std::string kIsFolder = "Is a directory (os error 21)";

// A set has a fixed order, so two listings can be compared whatever order the directory gives.
// Only the names directly in the folder are taken, not those in subfolders.
std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

// A command called with one path of a kind under test, and the head of its error text.
struct PathCase {
  std::string command;
  // Builds the call's arguments around the path under test, so that one loop can put the same path
  // under a different key for each command.
  std::function<json(const std::string&)> args;
  // The full expected text is this head followed by the reason belonging to the kind of path.
  std::string head;
};

class PathArgumentsTest : public TestHostSuite {
 protected:
  // The error text of a refused call. A command that waits on a pipe or reads a device without
  // end fails the test instead of holding it: the host is stopped, which ends the call.
  static std::string error_of(const std::string& name, const json& args) {
    // The call runs on its own thread so that the wait for it can have a limit. A blocking call
    // made here directly could never be given up.
    auto answer = std::async(std::launch::async, [&] { return host_->call(name, args.dump()); });
    if (answer.wait_for(60s) != std::future_status::ready) {
      ::kill(host_->pid(), SIGKILL);
      // This records the failure and goes on, as a function returning a string cannot use a fatal
      // check. The get() below then returns because the host's end has broken the connection.
      ADD_FAILURE() << name << " " << args.dump() << " did not answer";
    }
    const HttpResponse response = answer.get();
    EXPECT_EQ(response.status, 400) << name << " " << args.dump() << " -> " << response.body;
    const json value = json::parse(response.body, nullptr, false);
    return value.is_string() ? value.get<std::string>() : response.body;
  }

  // save_sort_config is given a whole record, so the current one is read, one field is changed and
  // everything is sent back. Sending the field alone would not keep the other settings as they
  // are.
  static void set_backup_on_overwrite(bool on) {
    json config = json::parse(host_->call("get_sort_config").body);
    config["backup_on_overwrite"] = on;
    ASSERT_EQ(host_->call("save_sort_config", json{{"config", config}}.dump()).body, "null");
  }

  // GoogleTest builds a new fixture object for each test, so each starts with its own folder,
  // while the host behind the static pointer can serve several tests.
  pdft::TempFolder folder;
};

TEST_F(PathArgumentsTest, FilesToReadMustBeRegularFiles) {
  // Nobody writes to this pipe, so a plain blocking open for reading would wait without end. The
  // error must come from looking at the file's type first.
  const auto fifo = folder / "pipe.pdf";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The link has an ordinary .pdf name but leads to a device that never reaches an end. Judging by
  // the name, or by the link itself, would miss that.
  const auto random_link = folder / "random.pdf";
  fs::create_symlink("/dev/urandom", random_link);
  const auto fifo_link = folder / "pipe-link.json";
  fs::create_symlink(fifo, fifo_link);
  const auto subfolder = folder / "folder.pdf";
  fs::create_directory(subfolder);
  // The file overwrite_pdf is asked to replace. It is a good PDF, so the refusal can only come
  // from the page source, and its bytes are kept to prove that it was left alone.
  const auto target = folder / "target.pdf";
  const std::string original = pdft::build_pdf(pdft::flat_document(2));
  pdft::write_file(target, original);
  const auto out = folder / "out.pdf";

  struct Kind {
    fs::path path;
    std::string reason;
  };
  // Pipes and devices share one reason whether they are named directly or through a link; only the
  // folder differs.
  const Kind kinds[] = {{fifo, kNotRegular},
                        {"/dev/zero", kNotRegular},
                        {random_link, kNotRegular},
                        {fifo_link, kNotRegular},
                        {subfolder, kIsFolder}};
  // Gives a list of one page taken from the path under test, the form export_pdf and overwrite_pdf
  // expect for pageSources.
  const auto page_of = [](const std::string& path) {
    return json::array({{{"file_path", path}, {"page_index", 0}}});
  };
  // The heads differ between commands even for the same cause: load_pdf and read_pdf_base64 word a
  // failed read differently, and the two password commands name qpdf. A shared check must keep
  // these texts.
  const PathCase cases[] = {
      {"load_pdf",
       [](auto& p) {
         return json{{"path", p}};
       },
       "ファイル読み込み失敗: "},
      {"read_pdf_base64",
       [](auto& p) {
         return json{{"path", p}};
       },
       "ファイル読み込みに失敗: "},
      {"read_pdf_bytes",
       [](auto& p) {
         return json{{"path", p}};
       },
       "ファイル読み込みに失敗: "},
      {"refresh_pdf_cache",
       [](auto& p) {
         return json{{"oldPath", nullptr}, {"newPath", p}};
       },
       "ファイル読み込みに失敗: "},
      {"decrypt_pdf_to_cache",
       [](auto& p) {
         return json{{"pdfPath", p}, {"password", "pw"}};
       },
       "qpdfの起動に失敗: "},
      {"encrypt_pdf",
       [](auto& p) {
         return json{{"pdfPath", p}, {"password", "pw"}};
       },
       "qpdfの起動に失敗: "},
      {"export_pdf",
       [&](auto& p) {
         return json{{"pageSources", page_of(p)}, {"outputPath", out}};
       },
       "ファイル読み込み失敗: "},
      {"overwrite_pdf",
       [&](auto& p) {
         return json{{"originalPath", target}, {"pageSources", page_of(p)}};
       },
       "ファイル読み込み失敗: "},
      {"import_config",
       [](auto& p) {
         return json{{"path", p}};
       },
       "ファイルの読み込みに失敗: "},
  };
  // Kept as raw text, so that the comparison at the end notices any change in the answer, the
  // order of fields included.
  const std::string settings = host_->call("get_sort_config").body;
  for (const auto& c : cases) {
    for (const auto& kind : kinds) {
      // Nine commands with five kinds of path make 45 calls. read_pdf_base64 with the folder, for
      // example, must answer "ファイル読み込みに失敗: Is a directory (os error 21)".
      EXPECT_EQ(error_of(c.command, c.args(kind.path)), c.head + kind.reason)
          << c.command << " " << kind.path;
    }
  }
  // Nothing was written, and nothing was taken into the cache or the settings.
  EXPECT_FALSE(fs::exists(out));
  EXPECT_EQ(pdft::read_file(target), original);
  // The pipe has by now been given to load_pdf, refresh_pdf_cache and the others. Had one of them
  // stored something under its path, this second read could be answered from the cache instead of
  // being refused.
  EXPECT_EQ(error_of("read_pdf_base64", {{"path", fifo}}),
            "ファイル読み込みに失敗: " + kNotRegular);
  EXPECT_EQ(host_->call("get_sort_config").body, settings);
}

// The pages to write come from a good source, so what is refused here is the place to write to.
// Besides the message, the test checks that the target is still the same kind of file.
TEST_F(PathArgumentsTest, TargetsToReplaceMustBeRegularFiles) {
  const auto fifo = folder / "pipe.pdf";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const auto fifo_link = folder / "pipe-link.pdf";
  fs::create_symlink(fifo, fifo_link);
  const auto subfolder = folder / "folder.pdf";
  fs::create_directory(subfolder);
  const auto source = folder / "source.pdf";
  pdft::write_file(source, pdft::build_pdf(pdft::flat_document(2)));

  struct Kind {
    fs::path path;
    std::string reason;
    // The file type that stat must report after the refused call. stat follows links, so the
    // linked pipe is listed as a pipe too.
    mode_t type;
  };
  std::vector<Kind> kinds = {{fifo, kNotRegular, S_IFIFO},
                             {fifo_link, kNotRegular, S_IFIFO},
                             {subfolder, kIsFolder, S_IFDIR}};
  // A device node of its own, like /dev/null, where the system lets us make one.
  const auto device = folder / "null.pdf";
  // Creating a device node normally needs special rights. Where that fails the row is simply left
  // out, and the other three kinds are still tested.
  if (::mknod(device.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0) {
    kinds.push_back({device, kNotRegular, S_IFCHR});
  }
  const json pages = json::array({{{"file_path", source}, {"page_index", 1}}});
  const PathCase cases[] = {
      {"export_config",
       [](auto& p) {
         return json{{"path", p}};
       },
       "ファイルの書き込みに失敗: "},
      {"export_pdf",
       [&](auto& p) {
         return json{{"pageSources", pages}, {"outputPath", p}};
       },
       "PDF保存失敗: "},
      {"overwrite_pdf",
       [&](auto& p) {
         return json{{"originalPath", p}, {"pageSources", pages}};
       },
       "ファイルの上書きに失敗しました: "},
  };
  // With backups off, the refusal from overwrite_pdf cannot come from a failed backup copy; it has
  // to come from the check on the target.
  set_backup_on_overwrite(false);
  // Taken after the pipe, links, folder, source and possible device have been made, so a name that
  // appears later must come from one of the commands.
  const auto before = names_in(folder.path());
  for (const auto& c : cases) {
    for (const auto& kind : kinds) {
      EXPECT_EQ(error_of(c.command, c.args(kind.path)), c.head + kind.reason)
          << c.command << " " << kind.path;
      struct stat info {};
      ASSERT_EQ(::stat(kind.path.c_str(), &info), 0) << kind.path;
      // The mask drops the permission bits and leaves the type. Writing a new file and renaming it
      // over the target would show up here as a regular file, even if the command had reported an
      // error.
      EXPECT_EQ(info.st_mode & S_IFMT, kind.type) << c.command << " replaced " << kind.path;
    }
  }
  // No backup, no temporary file left behind.
  EXPECT_EQ(names_in(folder.path()), before);
  // Switches backups on again, since the setting is stored in the host and would otherwise stay
  // off for tests that follow.
  set_backup_on_overwrite(true);
}

// A path holding a NUL would name a different, existing file once it is passed on as a C string.
// The files it would be cut down to really exist here, so a missed check would read or overwrite
// them.
TEST_F(PathArgumentsTest, PathsHoldingNulAreRefusedBeforeTheyAreCutShort) {
  const auto pdf = folder / "three.pdf";
  const std::string pdf_bytes = pdft::build_pdf(pdft::flat_document(3));
  pdft::write_file(pdf, pdf_bytes);
  const auto settings = folder / "three.json";
  const std::string settings_text = "{\"kept\": true}";
  pdft::write_file(settings, settings_text);
  const auto other = folder / "other.pdf";
  pdft::write_file(other, pdf_bytes);

  // The system would take each of these up to the NUL: three.pdf, three.json, a.pdf.
  const std::string evil = std::string("\0.evil", 6);
  // evil is built with its length, 6, because a constructor without a length would stop at the
  // leading NUL and give an empty string. Joining std::string values keeps the NUL in the middle.
  const std::string cut_pdf = pdf.string() + evil;
  const std::string cut_json = settings.string() + evil;
  const json page = {{"file_path", other}, {"page_index", 0}};
  const json cut_page = {{"file_path", cut_pdf}, {"page_index", 0}};

  const std::string shown_pdf = pdf.string() + "\\u0000.evil";
  const std::string shown_json = settings.string() + "\\u0000.evil";
  struct Case {
    std::string command;
    json args;
    std::string key;
    std::string shown;  // the refused text as the error shows it
  };
  // Where a command takes two paths, the other one is good, so the key in the error shows which
  // was refused. The second export_pdf row puts the bad page after a good one, so checking only
  // the first page would not be enough.
  const Case cases[] = {
      {"load_pdf", {{"path", cut_pdf}}, "path", shown_pdf},
      {"read_pdf_base64", {{"path", cut_pdf}}, "path", shown_pdf},
      {"read_pdf_bytes", {{"path", cut_pdf}}, "path", shown_pdf},
      {"refresh_pdf_cache", {{"oldPath", cut_pdf}, {"newPath", other}}, "oldPath", shown_pdf},
      {"refresh_pdf_cache", {{"newPath", cut_pdf}}, "newPath", shown_pdf},
      {"decrypt_pdf_to_cache", {{"pdfPath", cut_pdf}, {"password", "pw"}}, "pdfPath", shown_pdf},
      {"encrypt_pdf", {{"pdfPath", cut_pdf}, {"password", "pw"}}, "pdfPath", shown_pdf},
      {"export_pdf",
       {{"pageSources", json::array({page})}, {"outputPath", cut_pdf}},
       "outputPath",
       shown_pdf},
      {"export_pdf",
       {{"pageSources", json::array({page, cut_page})}, {"outputPath", other}},
       "pageSources",
       shown_pdf},
      {"overwrite_pdf",
       {{"originalPath", cut_pdf}, {"pageSources", json::array({page})}},
       "originalPath",
       shown_pdf},
      {"overwrite_pdf",
       {{"originalPath", other}, {"pageSources", json::array({cut_page})}},
       "pageSources",
       shown_pdf},
      {"export_config", {{"path", cut_json}}, "path", shown_json},
      {"import_config", {{"path", cut_json}}, "path", shown_json},
      {"save_file_dialog", {{"defaultName", "a.pdf" + evil}}, "defaultName", "a.pdf\\u0000.evil"},
  };
  for (const auto& c : cases) {
    // The whole text is compared, with the key, the command and the refused value in it. The same
    // form is expected for dialogs and settings files as for PDFs.
    EXPECT_EQ(error_of(c.command, c.args), "invalid args `" + c.key + "` for command `" +
                                               c.command + "`: invalid value: string \"" + c.shown +
                                               "\", expected a path without NUL characters")
        << c.command << " " << c.args.dump();
  }
  // qpdf would take "x\0y" as the password "x".
  for (const std::string command : {"encrypt_pdf", "decrypt_pdf_to_cache"}) {
    // The length 3 keeps the character after the NUL in the password. The path is good here, so
    // the call gets past pdfPath and is refused for the password.
    EXPECT_EQ(error_of(command, {{"pdfPath", pdf}, {"password", std::string("x\0y", 3)}}),
              "invalid args `password` for command `" + command +
                  "`: invalid value: string \"x\\u0000y\", expected a password without NUL "
                  "characters");
  }
  EXPECT_EQ(pdft::read_file(pdf), pdf_bytes);
  EXPECT_EQ(pdft::read_file(other), pdf_bytes);
  EXPECT_EQ(pdft::read_file(settings), settings_text);
  // The list is exact: no output, backup or temporary file was added, and neither was a file with
  // the longer .evil name.
  EXPECT_EQ(names_in(folder.path()),
            (std::set<std::string>{"other.pdf", "three.json", "three.pdf"}));
}

}  // namespace
