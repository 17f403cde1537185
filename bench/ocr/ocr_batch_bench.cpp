// run_ocr_batch against plain ONNX Runtime on the same models and the same crops, in one run.
//   ocr_batch_bench [--crops N] [--rounds R] [--batch FILE] [--only K]
// The crops are the first N (150) of the reading-accuracy set, or the images of a run_ocr_batch
// request body that the page sent (FILE: {"imagesBase64": [...]}). The plain reader calls the C API
// directly: a pair of sessions (classifier, recogniser) per worker, each worker taking the next
// crop. It reads as the engine does, through the engine's own pure steps: the crop's text lines
// tallest first, each line classified, read as it came or turned and, when found upside down or
// read weakly, the other way too, until a reading fits the sort rules (the reading-accuracy set's
// for its crops, the user's settings for a batch FILE); so both give the same results, and the
// program checks that they do, crop for crop. Each round runs every
// configuration once, the order turned by one each round; the load average is printed before and
// after each round. With --only K only configuration K (0: run_ocr_batch, then the plain ones in
// the order printed) is made and timed, and the process's resident memory is printed before its
// first batch and at its peak: what that configuration's sessions take.
#include <onnxruntime_c_api.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "common/base64.hpp"
#include "config/settings_file.hpp"
#include "eval/eval_set.hpp"
#include "lib/ocr_commands.hpp"
#include "ocr/image.hpp"
#include "ocr/image_tensor.hpp"
#include "ocr/ocr_dictionary.hpp"
#include "ocr/ocr_engine.hpp"
#include "ocr/text_lines.hpp"
#include "platform/whole_file.hpp"

namespace {

using namespace mervane;
using ocr::Recognition;

const OrtApi& ort() {
  static const OrtApi* api = OrtGetApiBase()->GetApi(ORT_API_VERSION);
  return *api;
}

void check(OrtStatus* status) {
  if (status == nullptr) return;
  std::cerr << "ocr_batch_bench: " << ort().GetErrorMessage(status) << "\n";
  std::exit(1);
}

OrtEnv* environment() {
  static OrtEnv* env = [] {
    OrtEnv* made = nullptr;
    check(ort().CreateEnv(ORT_LOGGING_LEVEL_WARNING, "bench", &made));
    return made;
  }();
  return env;
}

std::filesystem::path model_path(const char* name) {
  auto path = ocr::find_paddleocr_file(ocr::Resources{}, name);
  if (!path) {
    std::cerr << "ocr_batch_bench: " << path.error() << "\n";
    std::exit(1);
  }
  return *path;
}

// A session with `threads` intra-op threads (0: the runtime's default, one per core).
OrtSession* plain_session(const char* model, int threads) {
  OrtSessionOptions* options = nullptr;
  check(ort().CreateSessionOptions(&options));
  if (threads > 0) {
    check(ort().SetIntraOpNumThreads(options, threads));
    check(ort().SetInterOpNumThreads(options, 1));
  }
  OrtSession* session = nullptr;
  check(ort().CreateSession(environment(), model_path(model).c_str(), options, &session));
  ort().ReleaseSessionOptions(options);
  return session;
}

struct Scores {
  std::vector<float> data;
  std::vector<std::int64_t> shape;
};

Scores run(OrtSession* session, std::vector<float>& input, std::int64_t width) {
  static OrtMemoryInfo* memory = [] {
    OrtMemoryInfo* info = nullptr;
    check(ort().CreateCpuMemoryInfo(OrtArenaAllocator, OrtMemTypeDefault, &info));
    return info;
  }();
  const std::int64_t shape[] = {1, 3, 48, width};
  OrtValue* tensor = nullptr;
  check(ort().CreateTensorWithDataAsOrtValue(memory, input.data(), input.size() * sizeof(float),
                                             shape, 4, ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT,
                                             &tensor));
  OrtAllocator* allocator = nullptr;
  check(ort().GetAllocatorWithDefaultOptions(&allocator));
  char* output_name = nullptr;
  check(ort().SessionGetOutputName(session, 0, allocator, &output_name));
  const char* input_name = "x";
  OrtValue* output = nullptr;
  check(ort().Run(session, nullptr, &input_name, &tensor, 1, &output_name, 1, &output));
  allocator->Free(allocator, output_name);
  OrtTensorTypeAndShapeInfo* info = nullptr;
  check(ort().GetTensorTypeAndShape(output, &info));
  std::size_t dims = 0;
  std::size_t count = 0;
  check(ort().GetDimensionsCount(info, &dims));
  Scores scores;
  scores.shape.resize(dims);
  check(ort().GetDimensions(info, scores.shape.data(), dims));
  check(ort().GetTensorShapeElementCount(info, &count));
  ort().ReleaseTensorTypeAndShapeInfo(info);
  float* data = nullptr;
  check(ort().GetTensorMutableData(output, reinterpret_cast<void**>(&data)));
  scores.data.assign(data, data + count);
  ort().ReleaseValue(output);
  ort().ReleaseValue(tensor);
  return scores;
}

const ocr::Dictionary& dictionary() {
  static const ocr::Dictionary words = [] {
    auto text = platform::read_whole_file_string(model_path(ocr::kDictionaryFile));
    return *ocr::parse_dictionary(*text);
  }();
  return words;
}

// Text lines the plain reader found in the crops and how many of them it read: reading stops at
// the first line that fits a rule.
std::atomic<std::size_t> lines_found{0};
std::atomic<std::size_t> lines_read{0};

struct PlainReader {
  OrtSession* classifier;
  OrtSession* recogniser;

  Recognition read(const std::string& base64, const ocr::ReadingFits& fits) const {
    constexpr std::array<float, 3> kHalf{0.5f, 0.5f, 0.5f};
    auto bytes = common::decode_base64(base64);
    if (!bytes) return {};
    auto image = ocr::decode_image(*bytes);
    if (!image) return {};
    std::vector<Recognition> readings;
    const std::vector<ocr::Image> lines = ocr::lines_to_read(*image);
    lines_found += lines.size();
    for (const ocr::Image& line : lines) {
      const auto width = ocr::recognition_columns(line);
      if (!width) continue;
      ++lines_read;
      auto cls_input = ocr::preprocess_for_recognition(line, ocr::kClassifierWidth, kHalf, kHalf);
      const Scores cls = run(classifier, cls_input, ocr::kClassifierWidth);
      const bool upside_down = ocr::is_upside_down(cls.data, cls.shape.size());
      auto as_given = ocr::preprocess_for_recognition(line, *width, kHalf, kHalf);
      auto turned = ocr::preprocess_for_recognition(ocr::rotate_180(line), *width, kHalf, kHalf);
      const auto recognise = [&](std::vector<float>& input) {
        const Scores scores = run(recogniser, input, *width);
        Recognition r = ocr::ctc_greedy_decode(scores.data, scores.shape, dictionary());
        if (!std::isfinite(r.confidence)) r.confidence = 0.0f;
        return r;
      };
      Recognition result = recognise(upside_down ? turned : as_given);
      if (upside_down || result.confidence < ocr::kWeakReadingConfidence) {
        Recognition other = recognise(upside_down ? as_given : turned);
        if (other.confidence > result.confidence) result = std::move(other);
      }
      readings.push_back(std::move(result));
      const std::string& text = readings.back().text;
      if (fits && !text.empty() && fits(text)) break;
    }
    return ocr::choose_line_reading(readings, fits);
  }
};

struct Configuration {
  std::string name;
  std::function<std::vector<Recognition>(const std::vector<std::string>&)> read_all;
};

// `workers` threads, each with its own pair of sessions of `threads` intra-op threads.
Configuration plain(unsigned workers, int threads, const ocr::ReadingFits& fits) {
  auto readers = std::make_shared<std::vector<PlainReader>>();
  for (unsigned i = 0; i < workers; ++i) {
    readers->push_back(PlainReader{plain_session(ocr::kClassifierModel, threads),
                                   plain_session(ocr::kRecogniserModel, threads)});
  }
  const std::string thread_text = threads == 0 ? "the default number of" : std::to_string(threads);
  return {"plain: " + std::to_string(workers) + " worker(s) x sessions of " + thread_text +
              " thread(s)",
          [readers, fits](const std::vector<std::string>& crops) {
            std::vector<Recognition> results(crops.size());
            std::atomic<std::size_t> next{0};
            const auto work = [&](const PlainReader& reader) {
              for (std::size_t i = next++; i < crops.size(); i = next++) {
                results[i] = reader.read(crops[i], fits);
              }
            };
            std::vector<std::jthread> threads;
            for (std::size_t w = 1; w < readers->size(); ++w)
              threads.emplace_back(work, (*readers)[w]);
            work((*readers)[0]);
            return results;
          }};
}

std::string load_average() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

// A line of /proc/self/status ("VmRSS", "VmHWM") in megabytes.
double resident_megabytes(const std::string& field) {
  std::ifstream in("/proc/self/status");
  std::string name;
  double kilobytes = 0;
  while (in >> name) {
    if (name == field + ":") {
      in >> kilobytes;
      break;
    }
    in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  }
  return kilobytes / 1024.0;
}

struct Options {
  std::size_t rounds = 3;
  int only = -1;
  bool from_page = false;  // --batch
};

std::vector<std::string> crops_from(int argc, char** argv, Options& options) {
  std::size_t count = 150;
  std::string batch;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i];
    if (arg == "--crops") {
      count = std::strtoul(argv[i + 1], nullptr, 10);
    } else if (arg == "--rounds") {
      options.rounds = std::strtoul(argv[i + 1], nullptr, 10);
    } else if (arg == "--only") {
      options.only = std::atoi(argv[i + 1]);
    } else if (arg == "--batch") {
      batch = argv[i + 1];
    } else {
      std::cerr << "usage: ocr_batch_bench [--crops N] [--rounds R] [--batch FILE] [--only K]\n";
      std::exit(2);
    }
  }
  std::vector<std::string> crops;
  if (!batch.empty()) {
    options.from_page = true;
    auto text = platform::read_whole_file_string(batch);
    if (!text) {
      std::cerr << "ocr_batch_bench: " << text.error() << "\n";
      std::exit(1);
    }
    for (const auto& image : nlohmann::json::parse(*text).at("imagesBase64")) {
      crops.push_back(image.get<std::string>());
    }
    return crops;
  }
  for (const auto& crop : ocr::eval::make_eval_set(count)) {
    crops.push_back(common::encode_base64(crop.png));
  }
  return crops;
}

// The benchmark's own settings folder, removed however the program ends (std::exit included, as a
// static's destructor runs then too).
struct OwnSettings {
  std::filesystem::path folder;
  ~OwnSettings() {
    std::error_code ignored;
    if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
  }
};

}  // namespace

int main(int argc, char** argv) {
  Options options;
  const std::vector<std::string> crops = crops_from(argc, argv, options);
  const std::size_t rounds = options.rounds;
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const ocr::Resources resources;
  // Reading stops at the first line that fits a sort rule, so the rules decide how much is read:
  // the reading-accuracy set's crops are read with that set's rules, from settings in a folder of
  // their own (the user's stay as they are); a batch the page sent, with the user's settings.
  static OwnSettings own_settings;
  if (!options.from_page) {
    std::string folder =
        (std::filesystem::temp_directory_path() / "ocr-batch-bench-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr) {
      std::cerr << "ocr_batch_bench: no settings folder of its own\n";
      return 1;
    }
    own_settings.folder = folder;
    ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    config::AppConfig with_rules = config::load_config();
    with_rules.sort_rules = ocr::eval::eval_rules();
    if (auto saved = config::save_config(with_rules); !saved) {
      std::cerr << "ocr_batch_bench: " << saved.error() << "\n";
      return 1;
    }
  }
  // run_ocr_batch reads the settings for every batch; the plain reader takes the same rules.
  const auto settings = config::load_config();
  const ocr::ReadingFits fits = lib::fits_rules(settings.sort_rules);
  std::cout << settings.sort_rules.size() << " sort rule(s)\n";

  std::vector<std::function<Configuration()>> makers{
      [&] {
        return Configuration{"run_ocr_batch", [&](const std::vector<std::string>& images) {
                               std::vector<Recognition> results;
                               for (auto& r : lib::run_ocr_batch(resources, images)) {
                                 results.push_back({r.raw, r.confidence});
                               }
                               return results;
                             }};
      },
      [&] { return plain(1, 1, fits); },
      [&] { return plain(1, 0, fits); },
      [&] { return plain(cores / 2, 2, fits); },
      [&] { return plain(cores, 1, fits); },
  };
  if (options.only >= static_cast<int>(makers.size())) {
    std::cerr << "ocr_batch_bench: --only takes 0 to " << makers.size() - 1 << "\n";
    return 2;
  }
  const double resident_before = resident_megabytes("VmRSS");
  const double peak_before = resident_megabytes("VmHWM");
  std::vector<Configuration> configurations;
  for (std::size_t k = 0; k < makers.size(); ++k) {
    if (options.only < 0 || static_cast<int>(k) == options.only) {
      configurations.push_back(makers[k]());
    }
  }

  // Loads every session (the engine's on its first batch) and checks that all read alike.
  std::cout << crops.size() << " crops; load average before warming up: " << load_average() << "\n";
  std::vector<std::vector<Recognition>> first;
  for (auto& configuration : configurations) {
    lines_found = 0;
    lines_read = 0;
    first.push_back(configuration.read_all(crops));
  }
  if (lines_found > 0) {
    std::cout << "the crops hold " << lines_found << " text line(s), of which " << lines_read
              << " are read before a reading fits a rule\n";
  }
  std::size_t read_differently = 0;
  for (std::size_t c = 1; c < configurations.size(); ++c) {
    std::size_t differ = 0;
    for (std::size_t i = 0; i < crops.size(); ++i) differ += first[c][i] != first[0][i];
    std::cout << configurations[c].name << ": " << differ << " crop(s) read differently\n";
    read_differently += differ;
  }

  std::vector<std::vector<double>> seconds(configurations.size());
  for (std::size_t round = 0; round < rounds; ++round) {
    std::cout << "round " << round + 1 << ", load average " << load_average() << "\n";
    for (std::size_t k = 0; k < configurations.size(); ++k) {
      const std::size_t c = (k + round) % configurations.size();
      const auto start = std::chrono::steady_clock::now();
      (void)configurations[c].read_all(crops);
      const double took =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      seconds[c].push_back(took);
      std::printf("  %-55s %7.2f s\n", configurations[c].name.c_str(), took);
    }
    std::cout << "  load average after the round " << load_average() << "\n";
  }

  std::cout << "medians:\n";
  double best_plain = 1e300;
  std::vector<double> medians;
  for (std::size_t c = 0; c < configurations.size(); ++c) {
    auto times = seconds[c];
    std::ranges::sort(times);
    medians.push_back(times.empty() ? 0.0 : times[times.size() / 2]);
    if (c > 0) best_plain = std::min(best_plain, medians.back());
    std::printf("  %-55s %7.2f s (%.0f crops/s)\n", configurations[c].name.c_str(), medians[c],
                static_cast<double>(crops.size()) / medians[c]);
  }
  if (options.only < 0) {
    std::printf("run_ocr_batch / best plain configuration: %.2f\n", medians[0] / best_plain);
  } else {
    std::printf(
        "resident before the sessions %.0f MB (peak %.0f MB), peak after the batches %.0f MB\n",
        resident_before, peak_before, resident_megabytes("VmHWM"));
  }
  return read_differently == 0 ? 0 : 1;
}
