// The page's calls on their whole road, through the test host (the same command channel as the
// window): how long a window command waits while a long program command runs (an OCR batch of
// 100 title-block crops, an export of 1000 pages), and the peak memory of the host while it
// answers read_pdf_base64 for a 200 MB file. Inputs are generated once into bench-data/.
//   command_road_bench [folder]     (default: bench-data under the working folder)
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "common/base64.hpp"
#include "testhost_process.hpp"

namespace {

namespace fs = std::filesystem;
using mervane::testing::TestHostProcess;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

// Builds two input files on disk, then measures one running test host from outside:
// window_waits_during times short window calls while a long command holds another thread, and
// peak_mb reads the host's memory high-water mark. These sizes drive both the generated files and
// the requests in main, so the input and what is asked of the host stay in step. A host is started
// per kind of measurement, because peak memory never goes back down within a process.
constexpr int kCrops = 100;
constexpr int kPages = 1000;
constexpr std::uint64_t kBigFileBytes = 200ull << 20;

double milliseconds_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// 1000 A3 pages, each with about 100 KB of line drawing: the size of a real set's pages.
void generate_set(const fs::path& path) {
  std::ofstream out(path, std::ios::binary);
  out << "%PDF-1.4\n";
  // The header line just written is 9 bytes long. From here on, offset must grow by exactly what
  // is written, since the xref table stores byte positions.
  std::size_t offset = 9;
  std::vector<std::size_t> offsets(2 + 2 * kPages);
  auto put = [&](std::size_t id, const std::string& body) {
    // Stored by object number rather than writing order, because object 2 is written last.
    offsets[id - 1] = offset;
    const std::string text = std::to_string(id) + " 0 obj\n" + body + "\nendobj\n";
    out << text;
    offset += text.size();
  };
  put(1, "<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids;
  // A fixed seed with wrapping unsigned arithmetic gives the same drawing on every run.
  unsigned seed = 7;
  for (int n = 0; n < kPages; ++n) {
    std::string content = "0.3 w\n";
    while (content.size() < 100000) {
      seed = seed * 1103515245u + 12345u;
      content += std::to_string(seed % 1190) + " " + std::to_string((seed >> 8) % 842) + " m " +
                 std::to_string((seed >> 4) % 1190) + " " + std::to_string((seed >> 12) % 842) +
                 " l S\n";
    }
    const std::size_t page = 3 + 2 * static_cast<std::size_t>(n);
    kids += std::to_string(page) + " 0 R ";
    put(page, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 1190 842] /Contents " +
                  std::to_string(page + 1) + " 0 R >>");
    // Length counts the content alone, not the newline before endstream.
    put(page + 1,
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
  }
  // The page tree has to wait until the loop has collected every page reference in kids.
  put(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kPages) + " >>");
  out << "xref\n0 " << offsets.size() + 1 << "\n0000000000 65535 f \n";
  for (auto at : offsets) {
    char entry[32];
    // Each xref entry must be exactly 20 bytes, which the space before the newline completes.
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", at);
    out << entry;
  }
  // No object follows the last put, so offset is where the xref table begins.
  out << "trailer\n<< /Size " << offsets.size() + 1 << " /Root 1 0 R >>\nstartxref\n"
      << offset << "\n%%EOF\n";
}

void generate_big_file(const fs::path& path) {
  std::ofstream out(path, std::ios::binary);
  std::string block(1 << 20, '\0');
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 131 % 251);
  for (std::uint64_t n = 0; n < kBigFileBytes / block.size(); ++n) out << block;
}

struct Waits {
  double command_ms = 0;
  double longest_ms = 0;
  double median_ms = 0;
  std::size_t calls = 0;
};

// Calls a window command over and over while `command` runs; the longest and the median wait.
Waits window_waits_during(const TestHostProcess& host, const std::string& name,
                          const std::string& args) {
  const auto start = Clock::now();
  std::atomic<bool> done = false;
  auto command = std::async(std::launch::async, [&] {
    auto response = host.call(name, args);
    done = true;
    return response;
  });
  std::vector<double> waits;
  while (!done) {
    const auto asked = Clock::now();
    host.call("plugin:window|is_maximized", R"({"label": "main"})");
    waits.push_back(milliseconds_since(asked));
  }
  const auto response = command.get();
  Waits result;
  // Taken after the loop, so it also covers a window call still in flight when the command
  // finished.
  result.command_ms = milliseconds_since(start);
  if (response.status != 200) {
    std::fprintf(stderr, "%s failed: %s\n", name.c_str(), response.body.c_str());
    std::exit(1);
  }
  std::sort(waits.begin(), waits.end());
  result.calls = waits.size();
  if (!waits.empty()) {
    result.longest_ms = waits.back();
    // With an even count this is the upper of the two middle values: of 4 waits, the third.
    result.median_ms = waits[waits.size() / 2];
  }
  return result;
}

// The host's peak resident memory so far, in MB.
double peak_mb(const TestHostProcess& host) {
  std::ifstream status("/proc/" + std::to_string(host.pid()) + "/status");
  for (std::string line; std::getline(status, line);) {
    // The value follows the 6-character label in kB; stod skips the blanks and stops at the unit,
    // so 204800 kB gives 200. Without such a line the result is 0.
    if (line.starts_with("VmHWM:")) return std::stod(line.substr(6)) / 1024.0;
  }
  return 0;
}

void print_waits(const char* what, const Waits& waits) {
  std::printf(
      "%-34s command %6.0f ms; window command: %zu calls, median %.2f ms, longest %.2f ms\n", what,
      waits.command_ms, waits.calls, waits.median_ms, waits.longest_ms);
}

}  // namespace

int main(int argc, char** argv) {
  // Made absolute because the paths are sent to another process.
  const fs::path folder = fs::absolute(argc > 1 ? fs::path(argv[1]) : fs::path("bench-data"));
  fs::create_directories(folder);
  const fs::path set = folder / "set-1000.pdf";
  const fs::path big = folder / "file-200mb.pdf";
  // Only existence is checked: after changing a size or a generator, delete the old files to get
  // new ones.
  if (!fs::exists(set)) generate_set(set);
  if (!fs::exists(big)) generate_big_file(big);

  std::ifstream png_file(std::string(MERVANE_SOURCE_DIR) + "/bench/ocr/title_block.png",
                         std::ios::binary);
  const std::vector<std::uint8_t> png{std::istreambuf_iterator<char>(png_file), {}};
  const json crops =
      json{{"imagesBase64", std::vector<std::string>(kCrops, mervane::common::encode_base64(png))}};
  json pages = json::array();
  // Pages are requested in reverse, from index 999 down to 0.
  for (int n = kPages - 1; n >= 0; --n) {
    pages.push_back({{"file_path", set.string()}, {"page_index", n}, {"rotation", 0}});
  }
  const json export_args = {{"pageSources", pages},
                            {"outputPath", (folder / "set-1000-out.pdf").string()}};

  {
    TestHostProcess host;
    host.call("run_ocr_batch", crops.dump());  // models loaded before measuring
    for (int run = 0; run < 3; ++run) {
      print_waits("run_ocr_batch, 100 crops:",
                  window_waits_during(host, "run_ocr_batch", crops.dump()));
    }
    for (int run = 0; run < 3; ++run) {
      print_waits("export_pdf, 1000 pages:",
                  window_waits_during(host, "export_pdf", export_args.dump()));
    }
  }
  {
    // A fresh host keeps the memory of the OCR and export runs out of this peak.
    TestHostProcess host;
    const double before = peak_mb(host);
    const auto start = Clock::now();
    const auto response = host.call("read_pdf_base64", json{{"path", big.string()}}.dump());
    const double ms = milliseconds_since(start);
    const double file_mb = kBigFileBytes / 1048576.0;
    // Base64 turns 3 bytes into 4, so 200 MB becomes about 267 MB; a peak of 800 MB would print as
    // 3.00 x that and 4.00 x the file.
    const double base64_mb = file_mb * 4 / 3;
    const double peak = peak_mb(host);
    std::printf(
        "read_pdf_base64, %.0f MB file (Base64 %.0f MB, answer %zu bytes): %.0f ms; host peak "
        "%.0f MB (%.0f MB before the call) = %.2f x the Base64 size, %.2f x the file\n",
        file_mb, base64_mb, response.body.size(), ms, peak, before, peak / base64_mb,
        peak / file_mb);
  }
  return 0;
}
