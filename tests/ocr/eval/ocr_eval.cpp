// ocr_eval: how well the shipped models (or the models in another folder) read drawing numbers.
//   ocr_eval [--resources DIR] [--count N] [--failures] [--dump DIR]
// DIR holds resources/paddleocr/ with the classifier, the recogniser and its dictionary under the
// names the engine looks for (default: the executable's folder, as in the application).
// Prints the exact-read rate after correction per category and the time per crop.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "eval_run.hpp"

namespace {

using namespace mervane::ocr;

void print_tally(const char* name, const eval::Tally& tally) {
  std::printf("%-10s %6zu %6zu %7.1f %%\n", name, tally.crops, tally.exact, tally.rate());
}

}  // namespace

int main(int argc, char** argv) {
  Resources resources;
  std::size_t count = 1500;
  bool failures = false;
  std::filesystem::path dump;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--resources" && i + 1 < argc) {
      const std::filesystem::path folder = argv[++i];
      resources.resource_folder = [folder]() -> std::expected<std::filesystem::path, std::string> {
        return folder;
      };
    } else if (arg == "--count" && i + 1 < argc) {
      count = std::strtoul(argv[++i], nullptr, 10);
    } else if (arg == "--failures") {
      failures = true;
    } else if (arg == "--dump" && i + 1 < argc) {
      dump = argv[++i];
    } else {
      std::cerr << "usage: ocr_eval [--resources DIR] [--count N] [--failures] [--dump DIR]\n";
      return 2;
    }
  }

  std::vector<eval::EvalCrop> crops;
  try {
    crops = eval::make_eval_set(count);
  } catch (const std::exception& e) {
    std::cerr << "ocr_eval: " << e.what() << "\n";
    return 1;
  }
  if (!dump.empty()) {
    std::filesystem::create_directories(dump);
    for (std::size_t i = 0; i < crops.size(); ++i) {
      std::ofstream(dump / ("crop_" + std::to_string(i) + ".png"), std::ios::binary)
          .write(reinterpret_cast<const char*>(crops[i].png.data()),
                 static_cast<std::streamsize>(crops[i].png.size()));
    }
  }

  const eval::EvalReport report = eval::evaluate(resources, crops);
  std::printf("%-10s %6s %6s %9s\n", "category", "crops", "exact", "rate");
  for (unsigned i = 0; i < eval::kCategoryCount; ++i) {
    print_tally(eval::category_name(i), report.by_category[i]);
  }
  print_tally("plain", report.plain);
  print_tally("all", report.all);
  std::printf("time per crop: mean %.1f ms, median %.1f ms\n", report.mean_milliseconds,
              report.median_milliseconds);

  if (failures) {
    for (std::size_t i = 0; i < crops.size(); ++i) {
      const auto& r = report.results[i];
      if (r.exact) continue;
      std::string categories;
      for (unsigned c = 0; c < eval::kCategoryCount; ++c) {
        if (crops[i].categories & (1u << c))
          categories += std::string(" ") + eval::category_name(c);
      }
      std::printf("#%zu %s %dpx%s: want \"%s\" raw \"%s\" got \"%s\"\n", i, crops[i].font.c_str(),
                  crops[i].text_height, categories.c_str(), crops[i].expected.c_str(),
                  r.raw.c_str(), r.corrected.c_str());
    }
  }
  return 0;
}
