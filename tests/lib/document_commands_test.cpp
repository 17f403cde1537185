// The PDF, OCR and rule commands as the page reaches them: command name and JSON arguments in,
// JSON reply out, through the test host that runs the window's dispatcher.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "../pdf/pdf_fixture.hpp"
#include "common/base64.hpp"
#include "lib/ocr_commands.hpp"
#include "lib/pdf_commands.hpp"
#include "testhost_process.hpp"
#include "testhost_suite.hpp"

namespace {

namespace fs = std::filesystem;
using mervane::testing::HttpResponse;
using mervane::testing::TestHostSuite;
using nlohmann::json;
using Lines = std::vector<std::string>;
namespace pdft = mervane::pdf::testing;

constexpr std::string_view kInfo = "[app_lib][INFO] ";

std::string base64_of_file(const fs::path& path) {
  const std::string bytes = pdft::read_file(path);
  return mervane::common::encode_base64(
      {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

// The text poppler finds in a PDF file, page markers included.
std::string text_of(const fs::path& pdf) {
  return pdft::run("pdftotext " + pdft::shell_quoted(pdf) + " -").output;
}

// The page count pdfinfo reports, or -1.
int page_count(const fs::path& pdf) {
  std::istringstream info(pdft::run("pdfinfo " + pdft::shell_quoted(pdf)).output);
  for (std::string line; std::getline(info, line);) {
    if (line.starts_with("Pages:")) return std::stoi(line.substr(6));
  }
  return -1;
}

std::string decoded(const HttpResponse& response) {
  auto bytes = mervane::common::decode_base64(json::parse(response.body).get<std::string>());
  EXPECT_TRUE(bytes.has_value());
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

class DocumentCommandsTest : public TestHostSuite {
 protected:
  void SetUp() override { ASSERT_EQ(call("clear_pdf_cache").status, 200); }

  static HttpResponse call(const std::string& name, const json& args = json::object()) {
    return host_->call(name, args.dump());
  }
  // The info records of target `app_lib` that the host logged while `action` ran.
  template <class Action>
  static Lines app_lib_info_during(Action action) {
    const std::size_t before = host_->log_records().size();
    action();
    const Lines all = host_->log_records();
    Lines records;
    for (std::size_t i = before; i < all.size(); ++i) {
      if (all[i].starts_with(kInfo)) records.push_back(all[i].substr(kInfo.size()));
    }
    return records;
  }
  // Saves the settings with `rules` as the sort rules.
  static void save_rules(const json& rules) {
    json config = json::parse(call("get_sort_config").body);
    config["sort_rules"] = rules;
    ASSERT_EQ(call("save_sort_config", {{"config", config}}).body, "null");
  }
  static std::string error_of(const std::string& name, const json& args) {
    auto response = call(name, args);
    EXPECT_EQ(response.status, 400) << name << " -> " << response.body;
    return json::parse(response.body).get<std::string>();
  }

  pdft::TempFolder folder;
};

TEST_F(DocumentCommandsTest, ProtectedFileIsServedAndExportedFromItsDecryptedCopy) {
  const auto plain = folder / "plain.pdf";
  const auto locked = folder / "locked.pdf";
  pdft::write_file(plain, pdft::build_pdf(pdft::flat_document(3)));
  ASSERT_EQ(pdft::run("qpdf --encrypt user owner 256 -- " + pdft::shell_quoted(plain) + " " +
                      pdft::shell_quoted(locked))
                .status,
            0);
  ASSERT_EQ(pdft::read_file(locked).find("PAGE-2-MARK"), std::string::npos);

  EXPECT_NE(error_of("decrypt_pdf_to_cache", {{"pdfPath", locked}, {"password", "wrong"}}), "");
  EXPECT_NE(error_of("load_pdf", {{"path", locked}}), "");
  EXPECT_EQ(app_lib_info_during([&] {
              ASSERT_EQ(
                  call("decrypt_pdf_to_cache", {{"pdfPath", locked}, {"password", "user"}}).body,
                  "null");
            }),
            Lines{"復号済みPDFをキャッシュに格納: " + locked.string()});
  // Whether a save can take its pages is asked of the bytes it would take them from.
  EXPECT_EQ(call("load_pdf", {{"path", locked}}).body, "3");

  // The page sees the unprotected copy although the file on disk is still protected.
  const auto served = folder / "served.pdf";
  pdft::write_file(served, decoded(call("read_pdf_base64", {{"path", locked}})));
  EXPECT_EQ(pdft::read_file(served).find("/Encrypt"), std::string::npos);
  EXPECT_NE(text_of(served).find("PAGE-2-MARK"), std::string::npos);

  const auto out = folder / "out.pdf";
  const json sources = json::array({{{"file_path", locked}, {"page_index", 1}}});
  ASSERT_EQ(call("export_pdf", {{"pageSources", sources}, {"outputPath", out}}).body, "null");
  const std::string written = text_of(out);
  EXPECT_NE(written.find("PAGE-2-MARK"), std::string::npos) << written;
  EXPECT_EQ(written.find("PAGE-1-MARK"), std::string::npos);
  EXPECT_EQ(page_count(out), 1);
}

// The page's read: the cached bytes as they are, asked for raw; a refusal stays JSON text.
TEST_F(DocumentCommandsTest, ReadPdfBytesAnswersTheCachedBytesRaw) {
  const auto file = folder / "raw.pdf";
  const std::string contents("%PDF\0\xff\"\\\r\n", 10);
  pdft::write_file(file, contents);
  const auto raw = [&] {
    return host_->call("read_pdf_bytes", json{{"path", file}}.dump(), "application/json",
                       "application/octet-stream");
  };
  auto answer = raw();
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.content_type, "application/octet-stream");
  EXPECT_EQ(answer.body, contents);

  // The same cache entry as the Base64 read: the disk changing does not change what is served.
  pdft::write_file(file, "changed");
  EXPECT_EQ(raw().body, contents);
  EXPECT_EQ(decoded(call("read_pdf_base64", {{"path", file}})), contents);

  const auto missing = host_->call("read_pdf_bytes", json{{"path", folder / "none.pdf"}}.dump(),
                                   "application/json", "application/octet-stream");
  EXPECT_EQ(missing.status, 400);
  EXPECT_EQ(missing.content_type, "application/json");
  EXPECT_TRUE(json::parse(missing.body).get<std::string>().starts_with("ファイル読み込みに失敗: "));
}

TEST_F(DocumentCommandsTest, CacheEntriesFollowReadsRefreshesAndClears) {
  const auto file = folder / "a.pdf";
  // A missing file answers the read error and stores nothing: once it appears, it is read.
  EXPECT_TRUE(
      error_of("read_pdf_base64", {{"path", file}}).starts_with("ファイル読み込みに失敗: "));
  pdft::write_file(file, "first");
  EXPECT_EQ(decoded(call("read_pdf_base64", {{"path", file}})), "first");

  // Served from memory until refreshed, even when the disk changes (as after encrypt_pdf).
  pdft::write_file(file, "second");
  EXPECT_EQ(decoded(call("read_pdf_base64", {{"path", file}})), "first");
  ASSERT_EQ(call("refresh_pdf_cache", {{"oldPath", file}, {"newPath", file}}).body, "null");
  EXPECT_EQ(decoded(call("read_pdf_base64", {{"path", file}})), "second");

  // A refresh whose file cannot be read leaves no entry behind.
  fs::remove(file);
  EXPECT_NE(error_of("refresh_pdf_cache", {{"oldPath", file}, {"newPath", file}}), "");
  EXPECT_NE(error_of("read_pdf_base64", {{"path", file}}), "");

  // Two spellings of one file are two entries.
  const auto other = folder / "b.pdf";
  pdft::write_file(other, "b1");
  const std::string dotted = (folder.path() / "." / "b.pdf").string();
  EXPECT_EQ(decoded(call("read_pdf_base64", {{"path", other}})), "b1");
  pdft::write_file(other, "b2");
  EXPECT_EQ(decoded(call("read_pdf_base64", {{"path", dotted}})), "b2");
  EXPECT_EQ(decoded(call("read_pdf_base64", {{"path", other}})), "b1");

  // An empty file is the empty text; clearing empties everything, also an empty cache.
  pdft::write_file(file, "");
  EXPECT_EQ(call("read_pdf_base64", {{"path", file}}).body, "\"\"");
  EXPECT_EQ(call("clear_pdf_cache").body, "null");
  EXPECT_EQ(call("clear_pdf_cache").body, "null");
  EXPECT_EQ(decoded(call("read_pdf_base64", {{"path", other}})), "b2");
}

TEST_F(DocumentCommandsTest, CacheCommandsLogWhatTheyChanged) {
  const auto file = folder / "logged.pdf";
  const std::string path = file.string();
  pdft::write_file(file, "v1");
  auto refresh_same = [&] { call("refresh_pdf_cache", {{"oldPath", file}, {"newPath", file}}); };

  // Nothing cached under the old path yet: only the rebuild is logged.
  EXPECT_EQ(app_lib_info_during(refresh_same), Lines{"PDFキャッシュを再構築: " + path});
  // As after an overwrite: the same path as old and new path writes both records.
  EXPECT_EQ(app_lib_info_during(refresh_same),
            (Lines{"PDFキャッシュを無効化: " + path, "PDFキャッシュを再構築: " + path}));
  // The new file is gone: the removal stands and is logged, nothing is rebuilt.
  fs::remove(file);
  EXPECT_EQ(app_lib_info_during(refresh_same), Lines{"PDFキャッシュを無効化: " + path});
  // Clearing is logged also when nothing is cached.
  EXPECT_EQ(app_lib_info_during([&] { call("clear_pdf_cache"); }),
            Lines{"PDFキャッシュをクリアしました"});
}

// The lock counts as poisoned once a holder failed inside; every cache command then refuses before
// touching a file.
TEST(PdfCacheLock, PoisonedLockRefusesEveryCacheCommand) {
  namespace lib = mervane::lib;
  lib::PdfCache cache;
  EXPECT_THROW(cache.with([](auto&) -> int { throw std::runtime_error("failed inside"); }),
               std::runtime_error);
  pdft::TempFolder folder;
  const auto file = folder / "one.pdf";
  const std::string original = pdft::build_pdf(pdft::flat_document(1));
  pdft::write_file(file, original);
  const auto out = folder / "out.pdf";
  const std::vector<mervane::config::PageSource> sources{{file.string(), 0, 0}};

  const std::string refused = "ロック取得に失敗: poisoned lock: another task failed inside";
  EXPECT_EQ(lib::read_pdf_base64(file, cache).error(), refused);
  EXPECT_EQ(lib::refresh_pdf_cache(file.string(), file, cache).error(), refused);
  EXPECT_EQ(lib::clear_pdf_cache(cache).error(), refused);
  EXPECT_EQ(lib::export_pdf(sources, out, cache).error(), refused);
  EXPECT_EQ(lib::overwrite_pdf(file, sources, cache).error(), refused);
  EXPECT_FALSE(fs::exists(out));
  EXPECT_EQ(pdft::read_file(file), original);
}

TEST(FileSizeLimit, AWritePastTheLimitFailsItsCommandAndTheApplicationLivesOn) {
  // The host inherits a file-size limit of 64 KiB; this process keeps its own.
  rlimit own{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &own), 0);
  const rlimit small{64 * 1024, own.rlim_max};
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  std::optional<mervane::testing::TestHostProcess> host;
  try {
    host.emplace();
  } catch (...) {
  }
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &own), 0);
  ASSERT_TRUE(host);

  pdft::TempFolder folder;
  const auto large = folder / "large.pdf";
  const std::string large_bytes = pdft::padded_document(2, 200 * 1024);
  pdft::write_file(large, large_bytes);
  const json pages = json::array(
      {{{"file_path", large}, {"page_index", 1}}, {{"file_path", large}, {"page_index", 0}}});
  const std::string too_large = "File too large (os error 27)";
  struct Case {
    const char* command;
    json args;
    std::string error;
  };
  const Case cases[] = {
      {"export_pdf",
       {{"pageSources", pages}, {"outputPath", folder / "out.pdf"}},
       "PDF保存失敗: " + too_large},
      {"overwrite_pdf",
       {{"originalPath", large}, {"pageSources", pages}},
       "バックアップの作成に失敗: " + too_large},
  };
  for (const auto& c : cases) {
    const HttpResponse response = host->call(c.command, c.args.dump());
    EXPECT_EQ(response.status, 400) << c.command << " -> " << response.body;
    EXPECT_EQ(response.body, json(c.error).dump()) << c.command;
    // Still there to answer the next command.
    EXPECT_EQ(host->call("load_pdf", json{{"path", large}}.dump()).body, "2") << c.command;
  }
  EXPECT_EQ(pdft::read_file(large), large_bytes);
  EXPECT_EQ(pdft::names_in(folder.path()), std::vector<std::string>{"large.pdf"});
}

TEST_F(DocumentCommandsTest, LoadPdfCountsPagesOnDisk) {
  const auto file = folder / "five.pdf";
  pdft::write_file(file, pdft::build_pdf(pdft::flat_document(5)));
  EXPECT_EQ(call("load_pdf", {{"path", file}}).body, "5");
  EXPECT_NE(error_of("load_pdf", {{"path", folder / "missing.pdf"}}), "");
}

TEST_F(DocumentCommandsTest, OcrBatchAnswersEveryImageInOrder) {
  const fs::path fixtures = fs::path(MERVANE_SOURCE_DIR) / "tests/fixtures/ocr";
  const json images = json::array({base64_of_file(fixtures / "ab_1234.png"), "not base64!",
                                   base64_of_file(fixtures / "e_01_002.png")});
  HttpResponse response;
  const Lines records = app_lib_info_during([&] {
    response = call("run_ocr_batch", {{"imagesBase64", images}});
  });
  ASSERT_EQ(response.status, 200) << response.body;
  const json results = json::parse(response.body);
  ASSERT_EQ(results.size(), 3u);
  EXPECT_EQ(results[0]["raw"], "AB-1234");
  EXPECT_EQ(results[1], json({{"text", ""}, {"raw", ""}, {"confidence", 0.0}}));
  EXPECT_EQ(results[2]["raw"], "E-01-002");
  EXPECT_GT(results[0]["confidence"].get<double>(), 0.5);
  // Keys in the record's order, as the page's reader expects them.
  EXPECT_TRUE(response.body.starts_with("[{\"text\":"));

  // One line per image in input order, the confidence right-aligned in five characters, then the
  // count; the failed image shows 0.0 % and "(empty)".
  ASSERT_EQ(records.size(), 4u) << json(records).dump();
  for (std::size_t i : {0u, 2u}) {
    const std::string head = "[OCR] page   " + std::to_string(i + 1) + " | confidence: ";
    ASSERT_TRUE(records[i].starts_with(head)) << records[i];
    const std::string field = records[i].substr(head.size(), 5);
    EXPECT_NEAR(std::stod(field), 100.0 * results[i]["confidence"].get<double>(), 0.051) << field;
    EXPECT_EQ(records[i].substr(head.size() + 5),
              "% | text: " + results[i]["text"].get<std::string>());
  }
  EXPECT_EQ(records[1], "[OCR] page   2 | confidence:   0.0% | text: (empty)");
  EXPECT_EQ(records[3], "[OCR] batch complete: 3 pages processed");

  EXPECT_EQ(app_lib_info_during([&] {
              EXPECT_EQ(call("run_ocr_batch", {{"imagesBase64", json::array()}}).body, "[]");
            }),
            Lines{"[OCR] batch complete: 0 pages processed"});
  EXPECT_EQ(app_lib_info_during([&] {
              EXPECT_TRUE(error_of("run_ocr", {{"imageBase64", "not base64!"}})
                              .starts_with("Base64デコードに失敗: "));
            }),
            Lines{});

  // The single-image run answers what the batch answered for the same image, and logs it.
  const Lines single = app_lib_info_during([&] {
    EXPECT_EQ(json::parse(call("run_ocr", {{"imageBase64", images[0]}}).body), results[0]);
  });
  ASSERT_EQ(single.size(), 1u);
  EXPECT_TRUE(single[0].starts_with("[OCR] confidence: ")) << single[0];
  EXPECT_TRUE(single[0].ends_with("% | text: " + results[0]["text"].get<std::string>()));

  // Spaces and dashes alone are no drawing number; correcting logs nothing of its own.
  EXPECT_EQ(app_lib_info_during([&] {
              EXPECT_EQ(call("correct_ocr_result", {{"raw", " - -  "}}).body, "\"\"");
            }),
            Lines{});
  EXPECT_EQ(call("check_ocr").body, "true");
}

TEST(OcrLogLine, PadsPageNumbersAndConfidence) {
  using mervane::lib::ocr_log_line;
  EXPECT_EQ(ocr_log_line(1, 0.93f, "A-1"), "[OCR] page   1 | confidence:  93.0% | text: A-1");
  EXPECT_EQ(ocr_log_line(1000, 0.0f, ""), "[OCR] page 1000 | confidence:   0.0% | text: (empty)");
  EXPECT_EQ(ocr_log_line(1.0f, "X"), "[OCR] confidence: 100.0% | text: X");
}

TEST_F(DocumentCommandsTest, RuleCommandsFollowTheSavedRules) {
  save_rules(
      json::array({{{"prefix", "A"}, {"label", "Arch"}}, {{"prefix", "B"}, {"label", "Build"}}}));

  // 1,000 pages with many equal keys: the order is stable within (rule, number).
  struct Key {
    std::uint64_t index;
    int rule;
    std::uint32_t number;
  };
  json pages = json::array();
  std::vector<Key> expected;
  for (std::uint64_t i = 0; i < 1000; ++i) {
    const int k = static_cast<int>(i % 7);
    switch (i % 4) {
      case 0:
        pages.push_back({i, "A-" + std::to_string(k)});
        expected.push_back({i, 0, std::uint32_t(k)});
        break;
      case 1:
        pages.push_back({i, "b " + std::to_string(k)});
        expected.push_back({i, 1, std::uint32_t(k)});
        break;
      case 2:
        pages.push_back({i, "X" + std::to_string(k)});
        expected.push_back({i, 2, std::uint32_t(k)});
        break;
      default:
        pages.push_back({i, nullptr});
        expected.push_back({i, 3, 0xFFFFFFFFu});
        break;
    }
  }
  std::stable_sort(expected.begin(), expected.end(), [](const Key& a, const Key& b) {
    return a.rule != b.rule ? a.rule < b.rule : a.number < b.number;
  });
  json order = json::array();
  for (const auto& key : expected) order.push_back(key.index);
  EXPECT_EQ(json::parse(call("sort_pages", {{"pages", pages}}).body), order);

  const json ids =
      json::array({{"p1", "A-1"}, {"p2", nullptr}, {"p3", "Z-9"}, {"p1", "B2"}, {"p4", ""}});
  EXPECT_EQ(call("check_unclassified", {{"pages", ids}}).body, R"(["p2","p3","p4"])");
  EXPECT_EQ(call("get_page_rule_matches", {{"pages", ids}}).body,
            R"([["p1",0],["p2",null],["p3",null],["p1",1],["p4",null]])");
  EXPECT_EQ(call("sort_pages", {{"pages", json::array()}}).body, "[]");
}

TEST_F(DocumentCommandsTest, SortKeysOfMissingEmptyAndLargeNumbers) {
  // Without rules every drawing number is in rule 0 and a missing one in rule 1. Numbers compare
  // unsigned; the empty text is a number-less drawing number, not a missing one; indices come
  // back as sent, twice when sent twice.
  save_rules(json::array());
  const json pages = json::array({{0, nullptr},
                                  {1, "X"},
                                  {2, ""},
                                  {3, "A-2"},
                                  {4, "B1"},
                                  {9, "C-4000000000"},
                                  {7, "Q3"},
                                  {7, "Q3"},
                                  {100, nullptr}});
  EXPECT_EQ(call("sort_pages", {{"pages", pages}}).body, "[4,3,7,7,9,1,2,0,100]");
  const json ids = json::array({{"a", "A-1"}, {"b", nullptr}, {"a", ""}});
  EXPECT_EQ(call("check_unclassified", {{"pages", ids}}).body, R"(["a","b","a"])");
  EXPECT_EQ(call("get_page_rule_matches", {{"pages", ids}}).body,
            R"([["a",null],["b",null],["a",null]])");

  // With one rule, unmatched texts (the empty one among them) come before every missing number.
  save_rules(json::array({{{"prefix", "Q"}, {"label", "Q"}}}));
  const json some = json::array({{0, nullptr}, {1, ""}, {2, "Q1"}, {3, "X"}});
  EXPECT_EQ(call("sort_pages", {{"pages", some}}).body, "[2,1,3,0]");
}

}  // namespace
