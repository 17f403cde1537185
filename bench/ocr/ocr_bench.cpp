// Cost of reading one title-block crop (700 x 130, "DWG AB-1234"): a whole ocr_recognize call
// against the raw inference of the two models it runs, and a batch of 100 crops through
// ocr_batch_item on the oneTBB pool against the same 100 calls one after another.
#include <benchmark/benchmark.h>
#include <tbb/parallel_for.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "common/base64.hpp"
#include "ocr/image.hpp"
#include "ocr/image_tensor.hpp"
#include "ocr/ocr_engine.hpp"
#include "ocr/onnx_session.hpp"

namespace {

using namespace mervane::ocr;

constexpr int kBatch = 100;
constexpr std::array<float, 3> kHalf{0.5f, 0.5f, 0.5f};
const Resources resources;

std::vector<std::uint8_t> crop_png() {
  std::ifstream in(std::string(MERVANE_SOURCE_DIR) + "/bench/ocr/title_block.png",
                   std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const std::string& crop_base64() {
  static const std::string text = mervane::common::encode_base64(crop_png());
  return text;
}

// Loads the sessions once and checks that the crop reads as expected, so that every figure below
// measures a working engine.
void warm_up() {
  static const bool done = [] {
    auto result = ocr_recognize(resources, crop_base64());
    // The recogniser may end a line with a space; the correction drops it anyway.
    if (!result ||
        result->text.substr(0, result->text.find_last_not_of(' ') + 1) != "DWG AB-1234") {
      std::cerr << "ocr_bench: the crop does not read as expected: "
                << (result ? result->text : result.error()) << "\n";
      std::exit(1);
    }
    return true;
  }();
  (void)done;
}

void BM_ocr_recognize(benchmark::State& state) {
  warm_up();
  for (auto _ : state) benchmark::DoNotOptimize(ocr_recognize(resources, crop_base64()));
}
BENCHMARK(BM_ocr_recognize)->Unit(benchmark::kMillisecond)->Repetitions(15)->ReportAggregatesOnly();

// The inference alone, on tensors built once: what ocr_recognize cannot do faster.
void BM_raw_inference(benchmark::State& state) {
  warm_up();
  const auto model = [](const char* name) {
    auto path = find_paddleocr_file(resources, name);
    return std::move(*OnnxSession::load(*path));
  };
  auto classifier = model(kClassifierModel);
  auto recogniser = model(kRecogniserModel);
  const Image image = *decode_image(crop_png());
  const std::uint32_t width = recognition_width(image.width, image.height);
  const std::array<std::int64_t, 4> cls_shape{1, 3, 48, 192};
  const std::array<std::int64_t, 4> rec_shape{1, 3, 48, width};
  auto cls_input =
      *OnnxSession::make_input(preprocess_for_recognition(image, 192, kHalf, kHalf), cls_shape);
  auto rec_input =
      *OnnxSession::make_input(preprocess_for_recognition(image, width, kHalf, kHalf), rec_shape);
  const bool run_classifier = state.range(0) & 1;
  const bool run_recogniser = state.range(0) & 2;
  for (auto _ : state) {
    if (run_classifier) benchmark::DoNotOptimize(classifier->run("x", cls_input));
    if (run_recogniser) benchmark::DoNotOptimize(recogniser->run("x", rec_input));
  }
  state.SetLabel(run_classifier && run_recogniser ? "classifier + recogniser"
                 : run_classifier                 ? "classifier 48x192"
                                                  : "recogniser 48x" + std::to_string(width));
}
BENCHMARK(BM_raw_inference)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(15)
    ->ReportAggregatesOnly();

// Preparation alone: Base64, PNG decoding and both tensors, without inference.
void BM_preparation(benchmark::State& state) {
  for (auto _ : state) {
    const Image image = *decode_image(*mervane::common::decode_base64(crop_base64()));
    benchmark::DoNotOptimize(preprocess_for_recognition(image, 192, kHalf, kHalf));
    benchmark::DoNotOptimize(preprocess_for_recognition(
        image, recognition_width(image.width, image.height), kHalf, kHalf));
  }
}
BENCHMARK(BM_preparation)->Unit(benchmark::kMicrosecond);

void BM_ocr_batch_item_sequential(benchmark::State& state) {
  warm_up();
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i)
      benchmark::DoNotOptimize(ocr_batch_item(resources, crop_base64()));
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_ocr_batch_item_sequential)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

void BM_ocr_batch_item_pool(benchmark::State& state) {
  warm_up();
  std::vector<Recognition> results(kBatch);
  for (auto _ : state) {
    tbb::parallel_for(0, kBatch,
                      [&](int i) { results[i] = ocr_batch_item(resources, crop_base64()); });
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_ocr_batch_item_pool)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
