#include "pdf/pdf_loader.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <span>
#include <sstream>

#include "../support/child_process_run.hpp"
#include "log/log_capture.hpp"
#include "pdf/export_pages.hpp"
#include "pdf/prev_blanking.hpp"
#include "pdf_fixture.hpp"

namespace mervane::pdf {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using namespace testing;

std::vector<std::uint8_t> bytes_of(const std::string& text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

TEST(PrevBlanking, BlanksKeyWhiteSpaceAndDigits) {
  struct Case {
    std::string in;
    std::string out;
    bool found;
  };
  const Case cases[] = {
      {"<< /Prev 1234 /Root 1 0 R >>", "<<            /Root 1 0 R >>", true},
      {"/Prev\r\n\t\f 12 34R", std::string(15, ' ') + "R", true},
      {"/Prev 1\x0b 2", "       \x0b 2", true},  // vertical tab and NUL stop the run
      {std::string("/Prev 1\0 2", 10), std::string("       \0 2", 10), true},
      {"/PrevPage x", "     Page x", true},
      {"a /Prev", "a /Prev", false},  // ends at the last byte: never examined
      {"/Prev", "/Prev", false},      // fewer than 6 bytes
      {"/prev 12 ", "/prev 12 ", false},
      {"/Prev 1 /Prev 2 x", std::string(16, ' ') + "x", true},
  };
  for (const auto& c : cases) {
    auto bytes = bytes_of(c.in);
    EXPECT_EQ(blank_prev_entries(bytes), c.found) << c.in;
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.out) << c.in;
    // The same when the bytes arrive in two pieces, split anywhere, as a file read in windows.
    const auto whole = bytes_of(c.in);
    for (std::size_t split = 0; split <= whole.size(); ++split) {
      PrevEntryScanner scanner;
      scanner.feed(std::span(whole).first(split));
      scanner.feed(std::span(whole).subspan(split));
      std::string blanked = c.in;
      for (const auto& [first, end] : scanner.finish()) {
        blanked.replace(first, end - first, end - first, ' ');
      }
      EXPECT_EQ(blanked, c.out) << c.in << " split at " << split;
    }
  }
}

// A file whose last section (a cross-reference stream) is complete but whose /Prev offset cannot
// be read: the reader's own reconstruction finds no trailer, the last section alone is enough.
std::string broken_chain_pdf() {
  return build_pdf(flat_document(2), " /Prev 99999999999999999999", /*xref_stream=*/true);
}

class PdfLoaderTest : public ::testing::Test {
 protected:
  TempFolder folder_;
};

TEST_F(PdfLoaderTest, BrokenChainLoadsAfterBlankingPrev) {
  const auto path = (folder_ / "broken.pdf").string();
  write_file(path, broken_chain_pdf());
  log::Capture capture;
  auto pages = count_pdf_pages(path);
  ASSERT_TRUE(pages) << pages.error();
  EXPECT_EQ(*pages, 2u);
  auto records = capture.records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_THAT(
      records[0],
      StartsWith("[app_lib::pdf][WARN] 通常の読み込みに失敗しました。リカバリを試行します ("));
  EXPECT_EQ(records[1], "[app_lib::pdf][INFO] /Prevフィールドを削除し再読み込みを実行");
  // The file on disk is not changed.
  EXPECT_EQ(read_file(path), broken_chain_pdf());
}

TEST_F(PdfLoaderTest, BrokenChainFromTheCacheLogsTheWarningAlone) {
  const auto path = (folder_ / "broken.pdf").string();
  const std::string text = broken_chain_pdf();
  CacheMap cache{{path, bytes_of(text)}};
  log::Capture capture;
  ASSERT_TRUE(export_pages({{path, 1, 0}}, (folder_ / "out.pdf").string(), cache));
  auto records = capture.records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_THAT(records[0],
              StartsWith("[app_lib::pdf][WARN] メモリからの通常読み込みに失敗。リカバリを試行 ("));
  EXPECT_EQ(cache.at(path), bytes_of(text));
  EXPECT_THAT(run("pdftotext " + shell_quoted(folder_ / "out.pdf") + " -").output,
              HasSubstr("PAGE-2-MARK"));
}

// The peak memory of this process (VmHWM, "VmPeak" of resident memory) in KiB; -1 when unknown.
long peak_resident_kib() {
  std::istringstream status(read_file("/proc/self/status"));
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
  }
  return -1;
}

TEST_F(PdfLoaderTest, HugeDamagedFilesAreScannedInWindowsAndOversizedOnesRefused) {
  constexpr std::uint64_t kMiB = 1024 * 1024;
  struct Case {
    const char* name;
    std::uint64_t size;
    std::string load_error;  // its head
    std::string read_error;  // its head
  };
  const std::string too_large = "ファイルが大きすぎます (" + std::to_string(kLargestPdfFile + 1) +
                                " バイト、上限 " + std::to_string(kLargestPdfFile) + " バイト)";
  const Case cases[] = {
      {"damaged", 32 * kMiB, "リカバリ後の読み込みにも失敗: ", ""},
      {"larger than any drawing set", kLargestPdfFile + 1, "ファイル読み込み失敗: " + too_large,
       "ファイル読み込みに失敗: " + too_large},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Zeros behind a PDF header, and one /Prev at the end so that the recovery has something to
    // blank; sparse, so that the disk holds next to nothing.
    const auto path = folder_ / "zeros.pdf";
    const std::string tail = "/Prev 12\n";
    write_file(path, "%PDF-1.5\n");
    std::filesystem::resize_file(path, c.size - tail.size());
    std::ofstream(path, std::ios::binary | std::ios::app) << tail;
    ASSERT_EQ(std::filesystem::file_size(path), c.size);

    // In a child, whose peak memory is measured from the load on.
    const auto outcome = mervane::testing::run_in_child([&] {
      std::ofstream clear("/proc/self/clear_refs");
      clear << "5" << std::flush;
      const bool reset = static_cast<bool>(clear);
      const long before = peak_resident_kib();
      auto pages = count_pdf_pages(path.string());
      auto bytes =
          c.read_error.empty() ? decltype(read_file_bytes("")){} : read_file_bytes(path.string());
      const long grown = peak_resident_kib() - before;
      return (pages ? std::string("loaded") : pages.error()) + "\n" +
             (bytes ? std::string() : bytes.error()) + "\n" +
             (reset && before > 0 ? std::to_string(grown / 1024) : "unknown");
    });
    ASSERT_TRUE(outcome.exited) << outcome.status;
    std::istringstream report(outcome.report);
    std::string load_error, read_error, grown_mib;
    std::getline(report, load_error);
    std::getline(report, read_error);
    std::getline(report, grown_mib);
    EXPECT_THAT(load_error, StartsWith(c.load_error));
    EXPECT_THAT(read_error, StartsWith(c.read_error));
    // Reading the file whole took at least its size.
    if (grown_mib != "unknown") {
      EXPECT_LT(std::stol(grown_mib), 8) << "MiB more at the peak";
    }
  }
}

TEST_F(PdfLoaderTest, FailuresNameTheirStage) {
  const auto tiny = (folder_ / "tiny.pdf").string();
  write_file(tiny, "%PDF-");
  auto result = count_pdf_pages(tiny);
  ASSERT_FALSE(result);
  EXPECT_THAT(result.error(), StartsWith("PDFの読み込みに失敗しました: "));

  // A /Prev is found but blanking does not help.
  const auto garbage = (folder_ / "garbage.pdf").string();
  write_file(garbage, "not a pdf /Prev 12 at all");
  result = count_pdf_pages(garbage);
  ASSERT_FALSE(result);
  EXPECT_THAT(result.error(), StartsWith("リカバリ後の読み込みにも失敗: "));

  const auto missing = (folder_ / "missing.pdf").string();
  log::Capture capture;
  result = count_pdf_pages(missing);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "ファイル読み込み失敗: No such file or directory (os error 2)");
  EXPECT_THAT(capture.records(),
              ElementsAre(StartsWith(
                  "[app_lib::pdf][WARN] 通常の読み込みに失敗しました。リカバリを試行します (")));

  auto cached_tiny = export_pages({{tiny, 0, 0}}, (folder_ / "out.pdf").string(),
                                  CacheMap{{tiny, bytes_of("%PDF")}});
  ASSERT_FALSE(cached_tiny);
  EXPECT_THAT(cached_tiny.error(), StartsWith("PDFの読み込みに失敗しました: "));
}

// One page under `depth` page-tree nodes, each the only kid of the one above.
std::string nested_tree_pdf(int depth) {
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>"};
  for (int level = 0; level < depth; ++level) {
    const int id = 2 + level;
    const std::string parent = level == 0 ? "" : " /Parent " + std::to_string(id - 1) + " 0 R";
    objects.push_back("<< /Type /Pages /Kids [" + std::to_string(id + 1) + " 0 R] /Count 1" +
                      parent + " >>");
  }
  objects.push_back("<< /Type /Page /Parent " + std::to_string(1 + depth) +
                    " 0 R /MediaBox [0 0 612 792] >>");
  return build_pdf(objects);
}

// A sound one-page tree whose page names a /Parent chain of `length` nodes outside the tree; the
// last node points back to the first when `loop` is set.
std::string parent_chain_pdf(int length, bool loop) {
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                      "<< /Type /Page /Parent 4 0 R /MediaBox [0 0 612 792] >>"};
  for (int i = 0; i < length; ++i) {
    const int id = 4 + i;
    const int next = i + 1 < length ? id + 1 : 4;
    objects.push_back("<< /Type /Pages" +
                      (i + 1 < length || loop ? " /Parent " + std::to_string(next) + " 0 R" : "") +
                      " >>");
  }
  return build_pdf(objects);
}

TEST_F(PdfLoaderTest, MalformedPageTreesAreRefusedWithoutWalkingThemWhole) {
  const std::string too_deep =
      "PDFの読み込みに失敗しました: the page tree is nested deeper than "
      "1024 levels";
  struct Case {
    std::string name;
    std::string pdf;
    std::string error;  // empty: one page is counted
  };
  const Case cases[] = {
      {"deepest accepted", nested_tree_pdf(1024), ""},
      {"one level deeper", nested_tree_pdf(1025), too_deep},
      // Deep enough to end the process on the stack before it was measured.
      {"a hundred thousand levels", nested_tree_pdf(100000), too_deep},
      {"long /Parent chain", parent_chain_pdf(5000, false), too_deep},
      {"/Parent loop", parent_chain_pdf(5000, true), too_deep},
      {"short /Parent loop", parent_chain_pdf(3, true), ""},
      {"node reached twice",
       build_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 3 0 R] >>",
                  "<< /Type /Pages /Kids [4 0 R] /Parent 2 0 R >>",
                  "<< /Type /Page /Parent 3 0 R >>"}),
       "PDFの読み込みに失敗しました: the page tree reaches its node (3, 0) twice"},
      {"loop through /Kids",
       build_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] >>",
                  "<< /Type /Pages /Kids [2 0 R] /Parent 2 0 R >>"}),
       "PDFの読み込みに失敗しました: the page tree reaches its node (2, 0) twice"},
  };
  for (const auto& c : cases) {
    const auto path = (folder_ / "tree.pdf").string();
    write_file(path, c.pdf);
    auto pages = count_pdf_pages(path);
    auto exported = export_pages({{path, 0, 0}}, (folder_ / "out.pdf").string(), CacheMap{});
    if (c.error.empty()) {
      EXPECT_EQ(pages.value_or(0), 1u) << c.name;
      EXPECT_TRUE(exported) << c.name << ": " << exported.error();
    } else {
      EXPECT_EQ(pages ? "" : pages.error(), c.error) << c.name;
      EXPECT_EQ(exported ? "" : exported.error(), c.error) << c.name;
    }
  }
}

TEST_F(PdfLoaderTest, ReadFileBytes) {
  const auto path = (folder_ / "a.pdf").string();
  write_file(path, "abc");
  EXPECT_EQ(read_file_bytes(path), bytes_of("abc"));
  auto missing = read_file_bytes((folder_ / "none").string());
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "ファイル読み込みに失敗: No such file or directory (os error 2)");
}

}  // namespace
}  // namespace mervane::pdf
