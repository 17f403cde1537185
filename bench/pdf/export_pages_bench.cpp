// Page assembly of a large drawing set against qpdf's own page assembly, in the same run:
// - a generated 400-page set of about 50 MB (vector drawing, text and a small image per page),
//   exported with every page in reverse order and every third page turned;
// - a set that comes as 2000 one-page files (one file per sheet), put together in order, with the
//   usual limit of 1024 open files per process.
// Each run is a fresh process, so its peak memory is its own.
//   pdf_bench [folder]     (default: bench-data under the working folder)
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <qpdf/Pl_Buffer.hh>
#include <qpdf/Pl_Flate.hh>
#include <string>
#include <vector>

#include "pdf/export_pages.hpp"
#include "pdf/qpdf_driver.hpp"
#include "pdf_fixture.hpp"

// posix_spawn takes the environment as an argument, so run_process passes this one on and each
// child sees the same variables as the benchmark itself.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using mervane::pdf::testing::build_pdf;
using mervane::pdf::testing::stream_object;
using mervane::pdf::testing::write_file;
// generate writes this many pages and export_once asks for this many without looking into the
// file. A big.pdf left from an earlier run is reused, so after changing the number delete it
// first.
constexpr int kPages = 400;
constexpr int kSheets = 2000;
// An odd count gives median a true middle value.
constexpr int kRuns = 5;

// Drawing sets come with their streams compressed; so does this one.
std::string deflate(const std::string& data) {
  Pl_Buffer buffer("deflated");
  Pl_Flate flate("deflate", &buffer, Pl_Flate::a_deflate);
  flate.write(reinterpret_cast<const unsigned char*>(data.data()), data.size());
  // finish pushes out what the compressor still holds and marks the buffer as complete; the bytes
  // can be fetched only after that.
  flate.finish();
  auto bytes = buffer.getBufferSharedPointer();
  return std::string(reinterpret_cast<const char*>(bytes->getBuffer()), bytes->getSize());
}

// Appends strokes of lines between random points of an A3 sheet to `content` until it holds
// `size` bytes, drawing the points from `seed`.
void draw_lines(std::string& content, std::size_t size, unsigned& seed) {
  // The product wraps modulo 2^32, which is well defined for unsigned. The seed is the caller's
  // own variable, so the next call goes on with the sequence instead of drawing the same lines
  // again.
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  // The size is tested before each stroke, and a stroke is at most 24 bytes ("1189 841 m 1189 841
  // l S" and the newline), so the content can end up to 23 bytes over.
  while (content.size() < size) {
    char line[64];
    std::snprintf(line, sizeof line, "%u %u m %u %u l S\n", next() % 1190, next() % 842,
                  next() % 1190, next() % 842);
    content += line;
  }
}

// Deterministic, page-specific content so that no two pages share bytes.
void generate(const fs::path& path) {
  std::ofstream out(path, std::ios::binary);
  std::string head = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  out << head;
  // Counts by hand every byte written so far. The cross-reference table is made from it, so
  // anything written around put without adding to it would shift all later entries.
  std::uint64_t offset = head.size();
  std::vector<std::uint64_t> offsets;
  // Objects may be written in any order: object n has its offset at index n - 1, and the resize
  // leaves zeros for numbers still to come. Object 2 is such a gap until the end.
  auto put = [&](int id, const std::string& body) {
    if (offsets.size() < static_cast<std::size_t>(id)) offsets.resize(id);
    offsets[id - 1] = offset;
    std::string text = std::to_string(id) + " 0 obj\n" + body + "\nendobj\n";
    out << text;
    offset += text.size();
  };
  put(1, "<< /Type /Catalog /Pages 2 0 R >>");
  put(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  std::string kids;
  unsigned seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  for (int n = 0; n < kPages; ++n) {
    // Three objects per page follow the three fixed ones: page, content, image. Page 0 takes 4, 5
    // and 6, and page 399 takes 1201, 1202 and 1203.
    const int page = 4 + n * 3;
    kids += std::to_string(page) + " 0 R ";
    std::string content = "q 0.3 w\n";
    draw_lines(content, 200000, seed);
    content += "Q BT /F1 18 Tf 40 800 Td (SHEET A-" + std::to_string(n + 1) +
               ") Tj ET q 96 0 0 96 1060 30 cm /Im1 Do Q";
    std::string pixels(128 * 128 * 3, '\0');
    // The low bits of this generator repeat after short periods, so the byte is taken from higher
    // up. That gives noise which deflate can hardly shrink and keeps the file large.
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<char>(next() >> 13);
    put(page,
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 1190 842] /Resources << /Font << /F1 "
        "3 0 R >> /XObject << /Im1 " +
            std::to_string(page + 2) + " 0 R >> >> /Contents " + std::to_string(page + 1) +
            " 0 R >>");
    put(page + 1, stream_object(deflate(content), " /Filter /FlateDecode"));
    put(page + 2, stream_object(deflate(pixels),
                                " /Type /XObject /Subtype /Image /Width 128 /Height 128 "
                                "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode"));
  }
  // The page tree comes last because its list of kids is complete only after the loop; its number
  // was already used as the parent of every page.
  put(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kPages) + " >>");
  const std::uint64_t xref = offset;
  // The count has one more than the objects written, for the free entry 0: 3 + 3 * 400 = 1203
  // objects give 1204.
  out << "xref\n0 " << offsets.size() + 1 << "\n0000000000 65535 f \n";
  for (auto at : offsets) {
    char entry[32];
    // An entry must be exactly 20 bytes, as readers find entry n by multiplication; the blank
    // before the newline is part of that.
    std::snprintf(entry, sizeof entry, "%010llu 00000 n \n", static_cast<unsigned long long>(at));
    out << entry;
  }
  out << "trailer\n<< /Size " << offsets.size() + 1 << " /Root 1 0 R >>\nstartxref\n"
      << xref << "\n%%EOF\n";
}

// One sheet of a set that comes one file per sheet: a compressed vector drawing and its number.
void generate_sheet(const fs::path& path, int number) {
  // Each sheet has its own seed (778 for sheet 1), so the drawings differ while a sheet made again
  // comes out the same.
  unsigned seed = 777u + static_cast<unsigned>(number);
  std::string content = "q 0.3 w\n";
  draw_lines(content, 40000, seed);
  content += "Q BT /F1 18 Tf 40 800 Td (SHEET S-" + std::to_string(number) + ") Tj ET";
  // The references count these bodies from 1: the page's "4 0 R" is the fourth and "5 0 R" the
  // fifth, so reordering the list breaks the links.
  write_file(path, build_pdf({"<< /Type /Catalog /Pages 2 0 R >>",
                              "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                              "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 1190 842] /Resources "
                              "<< /Font << /F1 5 0 R >> >> /Contents 4 0 R >>",
                              stream_object(deflate(content), " /Filter /FlateDecode"),
                              "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}));
}

// Gives parent and child the same names in the same order: main creates the files from this list,
// and the child rebuilds it from the folder alone. Sheet n is at index n - 1.
std::vector<std::string> sheet_paths(const fs::path& folder) {
  std::vector<std::string> paths;
  for (int n = 1; n <= kSheets; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "sheet-%04d.pdf", n);
    paths.push_back((folder / name).string());
  }
  return paths;
}

// Wall time and peak resident memory, of one child process or as medians over several.
struct Measure {
  double milliseconds;
  double peak_mb;
};

// Runs command[0] with the whole list as its arguments and waits for it. A child that cannot
// start, is killed or returns non-zero ends the benchmark, so no failed run gets into the medians.
// There is no search along PATH, so the callers pass full paths.
Measure run_process(const std::vector<std::string>& command) {
  std::vector<char*> argv;
  // argv wants non-const pointers; they point into the strings of `command`, which must stay
  // unchanged until the spawn.
  for (const auto& part : command) argv.push_back(const_cast<char*>(part.c_str()));
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
    std::perror("spawn");
    std::exit(1);
  }
  int status = 0;
  rusage usage{};
  // wait4 reports the usage of just this child, where getrusage would give the maximum over all
  // children so far.
  wait4(pid, &status, 0, &usage);
  // The time covers process start and exit too, for both programs alike.
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s failed\n", argv[0]);
    std::exit(1);
  }
  // Linux reports ru_maxrss in units of 1024 bytes, so this yields units of 1048576 bytes, the
  // same as the file sizes in main.
  return {ms, usage.ru_maxrss / 1024.0};
}

// Times and peaks are sorted apart, so the two results may come from different runs. With 5 runs
// the index is 2, the third smallest; `runs` must not be empty.
Measure median(std::vector<Measure> runs) {
  std::vector<double> times, peaks;
  for (auto& run : runs) {
    times.push_back(run.milliseconds);
    peaks.push_back(run.peak_mb);
  }
  std::sort(times.begin(), times.end());
  std::sort(peaks.begin(), peaks.end());
  return {times[times.size() / 2], peaks[peaks.size() / 2]};
}

// Runs in the child. Pages count from 0, so the order is 399 down to 0, and the 134 pages whose
// number divides by 3 get a quarter turn. The return value becomes the exit status that
// run_process checks.
int export_once(const std::string& input, const std::string& output) {
  std::vector<mervane::config::PageSource> sources;
  for (int n = kPages - 1; n >= 0; --n) {
    sources.push_back({input, static_cast<std::uint64_t>(n), n % 3 == 0 ? 90 : 0});
  }
  auto result = mervane::pdf::export_pages(sources, output, {});
  if (!result) {
    std::fprintf(stderr, "%s\n", result.error().c_str());
    return 1;
  }
  return 0;
}

// Also runs in the child: takes the first page of every sheet, unturned, which makes 2000
// different input files in one export.
int export_sheets_once(const std::string& folder, const std::string& output) {
  std::vector<mervane::config::PageSource> sources;
  for (const auto& path : sheet_paths(folder)) sources.push_back({path, 0, 0});
  auto result = mervane::pdf::export_pages(sources, output, {});
  if (!result) {
    std::fprintf(stderr, "%s\n", result.error().c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The child modes are handled before anything else, so no set-up work is counted in their time
  // or memory.
  if (argc == 4 && std::strcmp(argv[1], "--export-once") == 0) return export_once(argv[2], argv[3]);
  if (argc == 4 && std::strcmp(argv[1], "--export-sheets-once") == 0) {
    return export_sheets_once(argv[2], argv[3]);
  }

  const fs::path folder = argc > 1 ? fs::path(argv[1]) : fs::path("bench-data");
  fs::create_directories(folder);
  const fs::path big = folder / "big.pdf";
  if (!fs::exists(big)) generate(big);
  auto qpdf = mervane::pdf::find_qpdf(mervane::pdf::executable_resource_dir());
  if (!qpdf) {
    std::fprintf(stderr, "%s\n", mervane::pdf::qpdf_error_text(qpdf.error()).c_str());
    return 1;
  }
  // The benchmark starts itself again and needs its full path for that; argv[0] may be a relative
  // path or a bare name.
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const std::string ours_out = (folder / "ours.pdf").string();
  const std::string theirs_out = (folder / "qpdf.pdf").string();

  std::vector<Measure> ours, theirs;
  for (int run = 0; run < kRuns; ++run) {
    // The two programs take turns, so a slow change in machine load or file cache touches both and
    // not just one.
    ours.push_back(run_process({self, "--export-once", big.string(), ours_out}));
    // "z-1" means from the last page to the first, the same order as export_once uses.
    theirs.push_back(run_process({fs::canonical(*qpdf).string(), "--empty", "--pages", big.string(),
                                  "z-1", "--", theirs_out}));
  }
  const Measure a = median(ours), b = median(theirs);
  const double input_mb = fs::file_size(big) / 1048576.0;
  const double output_mb = fs::file_size(ours_out) / 1048576.0;
  std::printf("input %.1f MB, %d pages; our output %.1f MB; median of %d runs\n", input_mb, kPages,
              output_mb, kRuns);
  std::printf("export_pages (reversed, every third page turned): %.0f ms, peak %.1f MB\n",
              a.milliseconds, a.peak_mb);
  std::printf("qpdf --empty --pages big.pdf z-1 --:               %.0f ms, peak %.1f MB\n",
              b.milliseconds, b.peak_mb);
  // The targets are only printed; missing them does not change the exit status. A peak of 150 MB
  // with 50 MB in and 50 MB out shows as 1.50.
  std::printf(
      "time ratio ours/qpdf %.2f (target <= 1.0); peak memory %.2f x (input + output) "
      "(target <= 2)\n",
      a.milliseconds / b.milliseconds, a.peak_mb / (input_mb + output_mb));

  // One file per sheet, with the usual limit on open files for both programs.
  const fs::path sheets = folder / "sheets";
  fs::create_directories(sheets);
  const auto paths = sheet_paths(sheets);
  double sheets_mb = 0;
  for (int n = 1; n <= kSheets; ++n) {
    // Only sheets that do not exist yet are made, and this happens before the timed runs.
    if (!fs::exists(paths[n - 1])) generate_sheet(paths[n - 1], n);
    sheets_mb += fs::file_size(paths[n - 1]) / 1048576.0;
  }
  // Children inherit the limit, so it holds for both programs. It is set this late so that the
  // runs on the big file keep the limit they were started with. If it cannot be set, the runs
  // still go on under the old one.
  const rlimit files{1024, 1024};
  if (setrlimit(RLIMIT_NOFILE, &files) != 0) std::perror("setrlimit");
  const std::string ours_sheets = (folder / "ours-sheets.pdf").string();
  const std::string theirs_sheets = (folder / "qpdf-sheets.pdf").string();
  std::vector<std::string> qpdf_command = {fs::canonical(*qpdf).string(), "--empty", "--pages"};
  // The files have no page range, so qpdf takes each one whole; "--" ends the list, and the output
  // name must come after it.
  qpdf_command.insert(qpdf_command.end(), paths.begin(), paths.end());
  qpdf_command.insert(qpdf_command.end(), {"--", theirs_sheets});
  std::vector<Measure> ours_many, theirs_many;
  for (int run = 0; run < kRuns; ++run) {
    ours_many.push_back(run_process({self, "--export-sheets-once", sheets.string(), ours_sheets}));
    theirs_many.push_back(run_process(qpdf_command));
  }
  const Measure c = median(ours_many), d = median(theirs_many);
  std::printf("\n%d one-page files, %.1f MB in all, open-file limit 1024; our output %.1f MB\n",
              kSheets, sheets_mb, fs::file_size(ours_sheets) / 1048576.0);
  std::printf("export_pages, sheets in order:               %.0f ms, peak %.1f MB\n",
              c.milliseconds, c.peak_mb);
  std::printf("qpdf --empty --pages sheet-0001.pdf ... --:   %.0f ms, peak %.1f MB\n",
              d.milliseconds, d.peak_mb);
  std::printf("time ratio ours/qpdf %.2f\n", c.milliseconds / d.milliseconds);
  return 0;
}
