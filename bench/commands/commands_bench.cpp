// What the page's commands add on top of the engine: run_ocr_batch against the OCR engine's own
// batch on the same pool (both over 100 title-block crops), and read_pdf_base64 of a 50 MB file
// answered from the PDF cache against the same call reading the file from disk.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <tbb/parallel_for.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "common/base64.hpp"
#include "lib/ocr_commands.hpp"
#include "lib/pdf_commands.hpp"
#include "ocr/ocr_engine.hpp"

namespace {

namespace fs = std::filesystem;
using namespace mervane;

constexpr int kCrops = 100;
constexpr std::size_t kPdfBytes = 50u << 20;

const ocr::Resources resources;

const std::vector<std::string>& crops() {
  static const std::vector<std::string> images = [] {
    std::ifstream in(std::string(MERVANE_SOURCE_DIR) + "/bench/ocr/title_block.png",
                     std::ios::binary);
    const std::vector<std::uint8_t> png{std::istreambuf_iterator<char>(in),
                                        std::istreambuf_iterator<char>()};
    return std::vector<std::string>(kCrops, common::encode_base64(png));
  }();
  return images;
}

void BM_EngineBatch(benchmark::State& state) {
  std::vector<ocr::Recognition> results(kCrops);
  for (auto _ : state) {
    tbb::parallel_for(0, kCrops,
                      [&](int i) { results[i] = ocr::ocr_batch_item(resources, crops()[i]); });
    benchmark::DoNotOptimize(results);
  }
  state.counters["crops/s"] =
      benchmark::Counter(kCrops * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_RunOcrBatch(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(lib::run_ocr_batch(resources, crops()));
  state.counters["crops/s"] =
      benchmark::Counter(kCrops * state.iterations(), benchmark::Counter::kIsRate);
}

const std::string& big_file() {
  static const std::string path = [] {
    const std::string file = (fs::temp_directory_path() / "mervane-commands-bench.pdf").string();
    std::ofstream out(file, std::ios::binary);
    std::string block(1 << 20, '\0');
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 131 % 251);
    for (std::size_t n = 0; n < kPdfBytes / block.size(); ++n) out << block;
    return file;
  }();
  return path;
}

void BM_ReadPdfBase64FromCache(benchmark::State& state) {
  lib::PdfCache cache;
  (void)lib::read_pdf_base64(big_file(), cache);
  for (auto _ : state) benchmark::DoNotOptimize(lib::read_pdf_base64(big_file(), cache));
}

void BM_ReadPdfBase64FromDisk(benchmark::State& state) {
  for (auto _ : state) {
    lib::PdfCache cache;  // empty: the call reads the file
    benchmark::DoNotOptimize(lib::read_pdf_base64(big_file(), cache));
  }
}

BENCHMARK(BM_EngineBatch)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RunOcrBatch)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadPdfBase64FromCache)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPdfBase64FromDisk)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The OCR commands read the settings file: keep the user's own out of it.
  const fs::path settings = fs::temp_directory_path() / "mervane-commands-bench-config";
  fs::create_directories(settings);
  setenv("XDG_CONFIG_HOME", settings.c_str(), 1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  fs::remove(big_file());
  return 0;
}
