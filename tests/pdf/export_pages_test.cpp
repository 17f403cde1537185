/*
 * Runs export_pages on lists of path, zero-based page index and added rotation, and looks at the
 * written PDF from several sides: the qpdf and poppler command-line tools, the QPDF library and a
 * plain search of its bytes. The sources are mostly built from numbered objects, so the tests can
 * say which objects must be carried over, renumbered, copied or dropped. Other tests cover where
 * the source bytes come from (disk or cache), the limits on open files and disk space, and what is
 * left in the folder after a failure.
 */
#include "pdf/export_pages.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <qpdf/QPDF.hh>

#include "../support/child_process_run.hpp"
#include "log/log_capture.hpp"
#include "pdf/pdf_loader.hpp"
#include "pdf_fixture.hpp"
#include "platform/os_error.hpp"

namespace mervane::pdf {
namespace {

using config::PageSource;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using namespace testing;
using mervane::testing::run_in_child;
using mervane::testing::run_short_of_space;
using mervane::testing::SpaceLimit;

// How many descriptors this process has open, and the highest number among them.
std::pair<int, int> open_descriptors() {
  // The iterator holds a descriptor of its own on the folder while it runs, so the count includes
  // that one too.
  int count = 0;
  int highest = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    ++count;
    highest = std::max(highest, std::stoi(entry.path().filename().string()));
  }
  return {count, highest};
}

// Counts from 0, like the page index given to export_pages; the poppler helpers below count from
// 1. An index past the end throws from at().
QPDFObjectHandle page_at(QPDF& pdf, std::size_t n) {
  return pdf.getAllPages().at(n);
}

// Gives each test a folder of its own for sources and output, since the test framework builds a
// new fixture object for every test.
class ExportPagesTest : public ::testing::Test {
 protected:
  std::string source(const std::string& name, const std::vector<std::string>& objects,
                     const std::string& trailer = "") {
    // A name used again overwrites the earlier file, which the rotation test relies on to reuse
    // one path for all its cases.
    const auto path = folder_ / name;
    write_file(path, build_pdf(objects, trailer));
    return path.string();
  }
  std::string out_path() const { return (folder_ / "out.pdf").string(); }

  // The written file as an independent reader and QPDF see it.
  void expect_valid(const std::string& path) {
    // qpdf exits with a status other than 0 for mere warnings as well, so this also demands a file
    // that it reads without any repair.
    auto check = run("qpdf --check " + shell_quoted(path));
    EXPECT_EQ(check.status, 0) << check.output;
    auto info = run("pdfinfo " + shell_quoted(path));
    EXPECT_EQ(info.status, 0) << info.output;
  }
  // Page n's text as poppler reads it.
  std::string page_text(const std::string& path, int n) {
    // Equal first and last page numbers restrict the output to page n, and the closing dash sends
    // the text to standard output.
    return run("pdftotext -f " + std::to_string(n) + " -l " + std::to_string(n) + " " +
               shell_quoted(path) + " -")
        .output;
  }
  std::string page_rotations(const std::string& path) {
    // Gives one "rot: N" line per page in page order; tr squeezes the padding that pdfinfo puts
    // before the number, so that tests can compare the whole string.
    return run("pdfinfo -f 1 -l 99 " + shell_quoted(path) + " | grep -o 'rot: *[0-9]*' | tr -s ' '")
        .output;
  }

  TempFolder folder_;
  // Stays empty, so that every path is looked up in vain here and read from disk.
  CacheMap no_cache_;
};

TEST_F(ExportPagesTest, EmptyListFailsWithoutTouchingAnything) {
  // The error must come before the output is created, or an empty or partial file would be left
  // behind.
  auto result = export_pages({}, out_path(), no_cache_);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "ページソースが空です");
  EXPECT_FALSE(std::filesystem::exists(out_path()));
}

TEST_F(ExportPagesTest, PagesNotPlacedAreLeftOut) {
  // In a flat document objects 1 to 3 are the catalog, the page tree and the font; page k is
  // object 2k + 2 and its content 2k + 3. Page 3, for example, is object 8 with content 9.
  const auto ten = source("ten.pdf", flat_document(10));
  ASSERT_TRUE(export_pages({{ten, 6, 0}, {ten, 2, 0}}, out_path(), no_cache_));
  expect_valid(out_path());

  // Index 6 is the seventh page and was listed first: the output follows the list, not the order
  // in the source.
  EXPECT_THAT(page_text(out_path(), 1), HasSubstr("PAGE-7-MARK"));
  EXPECT_THAT(page_text(out_path(), 2), HasSubstr("PAGE-3-MARK"));
  const std::string bytes = read_file(out_path());
  // The marks stand as plain text in the content streams, so a search of the raw bytes also finds
  // content that was written but belongs to no page.
  for (int n : {1, 2, 4, 5, 6, 8, 9, 10}) {
    EXPECT_EQ(bytes.find("PAGE-" + std::to_string(n) + "-MARK"), std::string::npos) << n;
  }
  // Cross-reference streams came with PDF 1.5, so the header may not name a lower version.
  EXPECT_THAT(bytes, StartsWith("%PDF-1.5\n"));

  // catalog, tree, font, two pages with their contents, the cross-reference stream: no gaps.
  QPDF written;
  written.processFile(out_path().c_str());
  EXPECT_EQ(written.getAllPages().size(), 2u);
  // /Size is one more than the highest object number: the seven copied or new objects and the
  // cross-reference stream take 1 to 8, which gives 9.
  EXPECT_EQ(written.getTrailer().getKey("/Size").getIntValue(), 9);
  EXPECT_FALSE(written.getTrailer().hasKey("/Info"));
  EXPECT_FALSE(written.getTrailer().hasKey("/ID"));
  for (int id = 1; id <= 7; ++id) EXPECT_FALSE(written.getObjectByID(id, 0).isNull()) << id;
}

TEST_F(ExportPagesTest, RotationIsAddedToThePagesOwnAndKeptInRange) {
  struct Case {
    const char* own;
    std::int32_t rotation;
    const char* expected;  // "" when no /Rotate is written
  };
  // The sum is brought into 0 to 359: 270 + 90 gives 0, which is still written, and 450 gives 90.
  // A rotation that is not a multiple of 90 is passed on, and an own value that is not an integer
  // counts as 0. In the last case the lowest 32-bit integer leaves -128 after division by 360;
  // -128 + 90 + 360 is 322.
  const Case cases[] = {{"", -90, "270"},
                        {" /Rotate 270", 90, "0"},
                        {" /Rotate 0", 450, "90"},
                        {"", 45, "45"},
                        {"", 0, ""},
                        {" /Rotate 90", 0, "90"},
                        {" /Rotate 1.5", 90, "90"},
                        {" /Rotate 90", -2147483647 - 1, "322"}};
  for (const auto& c : cases) {
    const auto path = source(
        "r.pdf", {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                  std::string("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 "
                              "200 100]") +
                      c.own + " >>"});
    ASSERT_TRUE(export_pages({{path, 0, c.rotation}}, out_path(), no_cache_));
    QPDF written;
    written.processFile(out_path().c_str());
    auto rotate = page_at(written, 0).getKey("/Rotate");
    // QPDF gives a null object for a key that is absent, which tells "no /Rotate" apart from a
    // written 0.
    EXPECT_EQ(rotate.isNull() ? "" : rotate.unparse(), c.expected) << c.own << " + " << c.rotation;
  }
}

TEST_F(ExportPagesTest, APagePlacedTwiceIsASeparateObjectTurnedOnItsOwn) {
  const auto three = source("three.pdf", flat_document(3));
  ASSERT_TRUE(export_pages({{three, 1, 90}, {three, 1, 0}, {three, 0, 90}, {three, 0, 90}},
                           out_path(), no_cache_));
  expect_valid(out_path());
  // The second source page comes out once turned and once upright; with one shared page object
  // both would show the same rotation.
  EXPECT_EQ(page_rotations(out_path()), "rot: 90\nrot: 0\nrot: 90\nrot: 90\n");

  QPDF written;
  written.processFile(out_path().c_str());
  std::vector<QPDFObjectHandle> pages = written.getAllPages();
  ASSERT_EQ(pages.size(), 4u);
  // catalog, tree, font, two pages and contents are ids 1-7; the copies follow in list order.
  EXPECT_EQ(pages[1].getObjectID(), 8);
  // The last two entries ask for the same page and the same rotation, and still the second of them
  // gets its own object.
  EXPECT_EQ(pages[3].getObjectID(), 9);
  // Only the page dictionary is copied; both placements refer to one content stream, so a repeated
  // page adds little to the file.
  EXPECT_EQ(pages[0].getKey("/Contents").getObjectID(), pages[1].getKey("/Contents").getObjectID());
}

TEST_F(ExportPagesTest, InheritedAttributesComeFromTheNearestAncestor) {
  // Pages 4 and 5 hang below node 3, which hangs below the root node 2. Page 4 has no attributes
  // of its own: /Resources must come from node 3 (object 6, Helvetica) and not from node 2 (object
  // 7, Courier), while /MediaBox and /Rotate 180 are found only at node 2. Page 5 brings its own
  // /Resources and /Rotate.
  const auto path = source(
      "tree.pdf",
      {"<< /Type /Catalog /Pages 2 0 R >>",
       "<< /Type /Pages /Kids [3 0 R] /Count 2 /MediaBox [0 0 612 792] /Rotate 180 "
       "/Resources 7 0 R >>",
       "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R 5 0 R] /Count 2 /Resources 6 0 R >>",
       "<< /Type /Page /Parent 3 0 R /Contents 8 0 R >>",
       "<< /Type /Page /Parent 3 0 R /Contents 8 0 R /Rotate 0 /Resources << /Font << /F1 9 0 R "
       ">> >> >>",
       "<< /Font << /F1 9 0 R >> >>", "<< /Font << /F1 10 0 R >> >>", text_content("TREE-MARK"),
       "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
       "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>"});
  ASSERT_TRUE(export_pages({{path, 0, 0}, {path, 1, 0}}, out_path(), no_cache_));
  expect_valid(out_path());

  QPDF written;
  written.processFile(out_path().c_str());
  auto first = page_at(written, 0);
  auto second = page_at(written, 1);
  EXPECT_EQ(first.getKey("/MediaBox").unparse(), "[ 0 0 612 792 ]");
  EXPECT_EQ(first.getKey("/Rotate").getIntValue(), 180);
  // The parent's resources, as a reference to their new object.
  ASSERT_TRUE(first.getKey("/Resources").isIndirect());
  EXPECT_EQ(first.getKey("/Resources").getKey("/Font").getKey("/F1").getKey("/BaseFont").getName(),
            "/Helvetica");
  // An own value of 0 counts as present and must not give way to the inherited 180.
  EXPECT_EQ(second.getKey("/Rotate").getIntValue(), 0);
  EXPECT_FALSE(second.getKey("/Resources").isIndirect());
  EXPECT_THAT(page_text(out_path(), 1), HasSubstr("TREE-MARK"));
  // The grandparent's resources and the font only they use are not written.
  EXPECT_EQ(read_file(out_path()).find("Courier"), std::string::npos);
}

TEST_F(ExportPagesTest, AParentCycleIsLoggedAndTheExportGoesOn) {
  // Page 4's /Parent chain runs 3, 2, 3: a loop that the /Kids walk from the root never sees.
  const auto path = source("cycle.pdf", {"<< /Type /Catalog /Pages 2 0 R >>",
                                         "<< /Type /Pages /Kids [3 0 R] /Count 1 /Parent 3 0 R >>",
                                         "<< /Type /Pages /Kids [4 0 R] /Count 1 /Parent 2 0 R "
                                         "/MediaBox [0 0 200 200] >>",
                                         "<< /Type /Page /Parent 3 0 R >>"});
  // Must exist before the export, as it collects what is logged while it lives.
  log::Capture capture;
  ASSERT_TRUE(export_pages({{path, 0, 0}}, out_path(), no_cache_));
  // Node 3 is the first one met a second time, so it is the one named.
  EXPECT_THAT(
      capture.records(),
      ::testing::Contains("[app_lib::pdf][WARN] PDFページツリーに循環参照を検出しました: (3, 0)"));
  QPDF written;
  written.processFile(out_path().c_str());
  // Node 3 supplied its box on the first visit, before the walk came round to it again.
  EXPECT_EQ(page_at(written, 0).getKey("/MediaBox").unparse(), "[ 0 0 200 200 ]");
}

TEST_F(ExportPagesTest, ReferencesToPagesNotPlacedBecomeNull) {
  auto objects = flat_document(3);
  // A link on page 1 to page 3 and one to page 2; only pages 1 and 2 are placed.
  objects[3].insert(objects[3].size() - 2, " /Annots [10 0 R 11 0 R]");
  // The flat document ends at object 9, so the two annotations become objects 10 and 11, as
  // /Annots expects. Object 8 is page 3, which is not placed, and object 6 is page 2, which is.
  objects.push_back("<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] /Dest [8 0 R /Fit] >>");
  objects.push_back("<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] /Dest [6 0 R /Fit] >>");
  const auto path = source("links.pdf", objects);
  ASSERT_TRUE(export_pages({{path, 0, 0}, {path, 1, 0}}, out_path(), no_cache_));
  expect_valid(out_path());

  QPDF written;
  written.processFile(out_path().c_str());
  auto annots = page_at(written, 0).getKey("/Annots");
  ASSERT_EQ(annots.getArrayNItems(), 2);
  // The null keeps the page's place in the destination array, so /Fit stays the second item.
  EXPECT_TRUE(annots.getArrayItem(0).getKey("/Dest").getArrayItem(0).isNull());
  EXPECT_EQ(annots.getArrayItem(1).getKey("/Dest").getArrayItem(0).getObjGen(),
            page_at(written, 1).getObjGen());
  // Following the link as an ordinary reference would have pulled page 3 and its content into the
  // file.
  EXPECT_EQ(read_file(out_path()).find("PAGE-3-MARK"), std::string::npos);
}

TEST_F(ExportPagesTest, PageOutsideTheSourceIsNamed) {
  const auto ten = source("ten.pdf", flat_document(10));
  // The message counts from 1, and the last number, 2 to the power of 64, no longer fits 64 bits:
  // adding 1 to the index in its own type would report page 0.
  const std::pair<std::uint64_t, const char*> cases[] = {
      {10, "11"}, {UINT32_MAX, "4294967296"}, {UINT64_MAX, "18446744073709551616"}};
  for (const auto& [index, number] : cases) {
    // The first entry is good, so this also shows that one bad entry stops the whole export before
    // an output appears.
    auto result = export_pages({{ten, 0, 0}, {ten, index, 0}}, out_path(), no_cache_);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "ページ " + std::string(number) + " が見つかりません (" + ten + ")");
    EXPECT_FALSE(std::filesystem::exists(out_path()));
  }
}

TEST_F(ExportPagesTest, SeveralSourcesInFirstAppearanceOrder) {
  const auto a = source("a.pdf", flat_document(2));
  auto b_objects = flat_document(2);
  // Gives b marks of its own, such as PAGE-2-B, so that its pages can be told from those of a.
  for (auto& object : b_objects) {
    if (auto at = object.find("-MARK"); at != std::string::npos) object.replace(at, 5, "-B");
  }
  const auto b = source("b.pdf", b_objects);
  // The same file under a second spelling is a source of its own.
  const auto a_again = (folder_.path() / "." / "a.pdf").string();
  // Pages of b enclose the others in the list, yet its font is written only once, as the object
  // count below shows.
  ASSERT_TRUE(
      export_pages({{b, 1, 0}, {a, 0, 0}, {a_again, 0, 0}, {b, 0, 0}}, out_path(), no_cache_));
  expect_valid(out_path());
  EXPECT_THAT(page_text(out_path(), 1), HasSubstr("PAGE-2-B"));
  EXPECT_THAT(page_text(out_path(), 2), HasSubstr("PAGE-1-MARK"));
  EXPECT_THAT(page_text(out_path(), 3), HasSubstr("PAGE-1-MARK"));
  EXPECT_THAT(page_text(out_path(), 4), HasSubstr("PAGE-1-B"));
  QPDF written;
  written.processFile(out_path().c_str());
  // b's font, 2 pages, 2 contents; a's font, page, content; again for the second spelling.
  EXPECT_EQ(written.getTrailer().getKey("/Size").getIntValue(), 2 + 5 + 3 + 3 + 1 + 1);
}

TEST_F(ExportPagesTest, RendersLikeItsSource) {
  const auto ten = source("ten.pdf", flat_document(10));
  // Index 4 is page 5 of the source and becomes page 1 of the output, hence the different page
  // numbers in the two commands.
  ASSERT_TRUE(export_pages({{ten, 4, 0}}, out_path(), no_cache_));
  const auto a = run("pdftoppm -singlefile -r 20 -f 5 -l 5 " + shell_quoted(ten) + " " +
                     shell_quoted(folder_ / "a"));
  const auto b = run("pdftoppm -singlefile -r 20 -f 1 -l 1 " + shell_quoted(out_path()) + " " +
                     shell_quoted(folder_ / "b"));
  ASSERT_EQ(a.status, 0) << a.output;
  ASSERT_EQ(b.status, 0) << b.output;
  const auto source_picture = read_file(folder_ / "a.ppm");
  // Without this, two empty strings would compare equal and the test would pass with no picture at
  // all.
  ASSERT_FALSE(source_picture.empty());
  EXPECT_TRUE(source_picture == read_file(folder_ / "b.ppm"));
}

TEST_F(ExportPagesTest, ObjectStreamsAndIncrementalUpdates) {
  const auto plain = source("plain.pdf", flat_document(3));
  const auto packed = (folder_ / "packed.pdf").string();
  // Packs objects into compressed object streams, so that the exporter has to unpack them before
  // it can copy them.
  ASSERT_EQ(
      run("qpdf --object-streams=generate " + shell_quoted(plain) + " " + shell_quoted(packed))
          .status,
      0);

  // An update appended to the plain file gives page 2 new content.
  std::string updated = read_file(plain);
  // Skips the ten characters of the keyword and its newline; the digits up to the next newline are
  // the offset of the first cross-reference table, needed for /Prev.
  const std::size_t first_xref = updated.rfind("startxref\n") + 10;
  const std::string prev = updated.substr(first_xref, updated.find('\n', first_xref) - first_xref);
  const std::size_t object_at = updated.size();
  // Object 7 is the content of page 2. Both versions are now in the file, and the newer one must
  // win.
  updated += "7 0 obj\n" + text_content("UPDATED-MARK") + "\nendobj\n";
  const std::size_t xref_at = updated.size();
  char entry[32];
  // A table entry has exactly 20 bytes, counting the space and newline at its end: ten digits of
  // offset, five of generation and the letter n with their separators.
  std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", object_at);
  // "7 1" announces one entry, for object 7; the other objects are found through /Prev. /Size
  // stays 10 because no new object number was added.
  updated += "xref\n7 1\n" + std::string(entry) + "trailer\n<< /Size 10 /Root 1 0 R /Prev " + prev +
             " >>\nstartxref\n" + std::to_string(xref_at) + "\n%%EOF\n";
  const auto incremental = (folder_ / "incremental.pdf").string();
  write_file(incremental, updated);

  ASSERT_TRUE(export_pages({{packed, 2, 0}, {incremental, 1, 0}}, out_path(), no_cache_));
  expect_valid(out_path());
  EXPECT_THAT(page_text(out_path(), 1), HasSubstr("PAGE-3-MARK"));
  EXPECT_THAT(page_text(out_path(), 2), HasSubstr("UPDATED-MARK"));
  const std::string bytes = read_file(out_path());
  // Objects that came from an object stream are written out as ordinary ones.
  EXPECT_EQ(bytes.find("/ObjStm"), std::string::npos);
  EXPECT_EQ(bytes.find("PAGE-2-MARK"), std::string::npos);
}

TEST_F(ExportPagesTest, ProtectedFileIsTakenFromTheCache) {
  const auto plain = source("plain.pdf", flat_document(2));
  const auto locked = (folder_ / "locked.pdf").string();
  ASSERT_EQ(
      run("qpdf --encrypt secret secret 256 -- " + shell_quoted(plain) + " " + shell_quoted(locked))
          .status,
      0);
  // The file needs a password and nothing supplies one here, so reading it from disk must fail.
  auto from_disk = export_pages({{locked, 0, 0}}, out_path(), no_cache_);
  ASSERT_FALSE(from_disk);

  const std::string decrypted = read_file(plain);
  // The cache is keyed by the same path text as the page list; the file on disk stays encrypted.
  CacheMap cache{{locked, std::vector<std::uint8_t>(decrypted.begin(), decrypted.end())}};
  ASSERT_TRUE(export_pages({{locked, 1, 0}}, out_path(), cache));
  expect_valid(out_path());
  EXPECT_THAT(page_text(out_path(), 1), HasSubstr("PAGE-2-MARK"));
  EXPECT_EQ(read_file(out_path()).find("/Encrypt"), std::string::npos);
}

TEST_F(ExportPagesTest, CacheTakesPrecedenceOverTheDisk) {
  const auto path = source("doc.pdf", flat_document(1));
  auto other = flat_document(1);
  // Index 4 is object 5, the content of page 1. The file on disk is valid too, so only the text
  // tells which of the two was read.
  other[4] = text_content("CACHED-MARK");
  const std::string cached = build_pdf(other);
  CacheMap cache{{path, std::vector<std::uint8_t>(cached.begin(), cached.end())}};
  ASSERT_TRUE(export_pages({{path, 0, 0}}, out_path(), cache));
  EXPECT_THAT(page_text(out_path(), 1), HasSubstr("CACHED-MARK"));
}

TEST_F(ExportPagesTest, OutputOverOneOfItsSourcesKeepsThatSourcesPages) {
  // Large enough that the reader cannot still hold the source in its own buffers.
  const auto path = source("doc.pdf", flat_document(400));
  // The same path is source and output, so the page contents must have been read before the old
  // file is replaced.
  ASSERT_TRUE(export_pages({{path, 299, 0}, {path, 0, 0}}, path, no_cache_));
  expect_valid(path);
  EXPECT_THAT(page_text(path, 1), HasSubstr("PAGE-300-MARK"));
  EXPECT_THAT(page_text(path, 2), HasSubstr("PAGE-1-MARK"));
}

TEST_F(ExportPagesTest, ADrawingSetOfOneFilePerSheetNeedsFewOpenFiles) {
  // More sheets than the process may open files under a limit a little above what it has open
  // (which may leave gaps below its highest descriptor).
  const auto [open, highest] = open_descriptors();
  // The limit bounds descriptor numbers, not their count, so it is set from the highest one. With
  // 4 counted and 3 the highest, the limit is 28 and 28 - 4 + 16 gives 40 sheets, more than could
  // be open at once.
  const auto limit = static_cast<rlim_t>(highest + 1 + 24);
  const int sheets = static_cast<int>(limit) - open + 16;
  std::vector<PageSource> sources;
  for (int n = 1; n <= sheets; ++n) {
    auto objects = flat_document(1);
    objects[4] = text_content("SHEET-" + std::to_string(n) + "-MARK");
    sources.push_back({source("sheet-" + std::to_string(n) + ".pdf", objects), 0, 0});
  }
  // The limit is lowered in a child process, since the hard limit cannot be raised again without
  // privileges and would bind the tests that follow.
  const auto outcome = run_in_child([&]() -> std::string {
    const rlimit files{limit, limit};
    if (::setrlimit(RLIMIT_NOFILE, &files) != 0) return "setup failed";
    auto result = export_pages(sources, out_path(), no_cache_);
    return result ? "exported" : result.error();
  });
  ASSERT_TRUE(outcome.exited);
  ASSERT_EQ(outcome.report, "exported");
  expect_valid(out_path());
  for (int n : {1, 2, sheets / 2, sheets}) {
    EXPECT_THAT(page_text(out_path(), n), HasSubstr("SHEET-" + std::to_string(n) + "-MARK"));
  }
}

TEST_F(ExportPagesTest, SourcesShareDescriptorsAndAChangedOneIsRefused) {
  // With one descriptor for two files, each is closed while the other is read and opened again
  // for its page's content, which lies beyond what was read while loading.
  const auto first = (folder_ / "first.pdf").string();
  const auto second = (folder_ / "second.pdf").string();
  write_file(first, padded_document(1, 200 * 1024));
  write_file(second, padded_document(1, 200 * 1024));
  auto pool = std::make_shared<FilePool>(1);
  auto loaded_first = load_document(first, pool);
  ASSERT_TRUE(loaded_first);
  // Only a handle to the stream is taken here; its bytes are read from the file later, when they
  // are asked for.
  auto first_content = page_at(*loaded_first->pdf, 0).getKey("/Contents");
  auto loaded_second = load_document(second, pool);
  ASSERT_TRUE(loaded_second);
  auto second_content = page_at(*loaded_second->pdf, 0).getKey("/Contents");
  EXPECT_EQ(pool->open_files(), 1u);

  // The pool's only descriptor went to the second file, so this read has to close that one and
  // open the first again.
  EXPECT_GT(first_content.getRawStreamData()->getSize(), 200u * 1024);
  EXPECT_EQ(pool->open_files(), 1u);
  // The second file is rewritten while it is closed: its bytes would not fit what was loaded.
  write_file(second, build_pdf(flat_document(2)));
  // Reading at the old offsets would give bytes of another document; an exception is demanded
  // instead.
  EXPECT_THROW(second_content.getRawStreamData(), std::exception);
}

TEST_F(ExportPagesTest, AnExportShortOfSpaceLeavesItsOwnSourceAsItWas) {
  const auto disk = folder_ / "disk";
  std::filesystem::create_directory(disk);
  const auto doc = (disk / "doc.pdf").string();
  // Space runs out in two ways, each with its own system error, which error_of supplies for the
  // expected text.
  for (auto limit : {SpaceLimit::small_file_system, SpaceLimit::file_size_limit}) {
    SCOPED_TRACE(name_of(limit));
    const auto outcome = run_short_of_space(
        limit, disk, 16 * 1024, [&] { write_file(doc, padded_document(2, 40 * 1024)); },
        [&] {
          const std::string before = read_file(doc);
          auto result = export_pages({{doc, 1, 0}, {doc, 0, 0}}, doc, CacheMap{});
          std::string report = result ? "exported" : result.error();
          report += read_file(doc) == before ? "; source kept;" : "; source changed;";
          // Every name left in the folder goes into the report, so a leftover temporary file would
          // make the comparison fail.
          for (const auto& name : names_in(disk)) {
            if (name != "filler") report += " " + name;
          }
          return report;
        });
    // The limit could not be set up on this machine, so this round proves nothing and is passed
    // over.
    if (outcome.report == "unavailable") continue;
    ASSERT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.report, "PDF保存失敗: " + platform::os_error_text(error_of(limit)) +
                                  "; source kept; doc.pdf");
    // Empties the folder so that files of this round cannot show up in the report of the next.
    std::filesystem::remove_all(disk);
    std::filesystem::create_directory(disk);
  }
}

TEST_F(ExportPagesTest, OutputFolderMissingFailsAfterLoading) {
  const auto path = source("doc.pdf", flat_document(1));
  auto result = export_pages({{path, 0, 0}}, (folder_ / "no" / "out.pdf").string(), no_cache_);
  ASSERT_FALSE(result);
  // The source is readable, so the failure comes from saving: the export does not create the
  // missing folder.
  EXPECT_EQ(result.error(), "PDF保存失敗: No such file or directory (os error 2)");
}

TEST_F(ExportPagesTest, PlainFileWritesNoAttributeLine) {
  const auto path = source("doc.pdf", flat_document(1));
  log::Capture capture;
  ASSERT_TRUE(export_pages({{path, 0, 0}}, out_path(), no_cache_));
  // An ordinary file must leave the log empty; a warning such as the one for a parent cycle is
  // kept for damaged page trees.
  EXPECT_TRUE(capture.records().empty());
}

}  // namespace
}  // namespace mervane::pdf
