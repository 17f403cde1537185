/*
 * Runs recognition on one image or a batch, corrects the text against the sort rules and returns
 * corrected text, raw text and confidence together. The rules are used twice: during recognition
 * to judge candidate readings, and afterwards for the correction. In a batch only recognition runs
 * in parallel. The command adapters at the end supply the shared engine resources and turn results
 * into JSON.
 */
#include "lib/ocr_commands.hpp"

#include <fmt/format.h>
#include <tbb/parallel_for.h>

#include <cmath>

#include "config/config_json.hpp"
#include "config/settings_file.hpp"
#include "correction/correct_text.hpp"
#include "log/log.hpp"
#include "ocr/ocr_engine.hpp"
#include "sort/rule_match.hpp"

namespace mervane::lib {
namespace {

constexpr const char* kTarget = "app_lib";

// NaN and infinity have no JSON number form, so they become 0 before the value is logged or
// returned.
float finite_or_zero(float confidence) {
  return std::isfinite(confidence) ? confidence : 0.0f;
}

// Pads to five characters so that log columns line up: 0.05 gives "  5.0", 0.93 gives " 93.0", 1
// gives "100.0".
std::string percent(float confidence) {
  const float value = 100.0f * confidence;  // computed in 32 bits, as the figure users compare
  return fmt::format("{:5.1f}", value);
}

// Returns a reference to the argument itself unless it is empty, so the argument must live as long
// as the result is used.
const std::string& shown(const std::string& text) {
  static const std::string kEmpty = "(empty)";
  return text.empty() ? kEmpty : text;
}

// The models ship beside the executable; the engine finds them from there.
const ocr::Resources& engine_resources() {
  // Built on first use, which C++ makes thread-safe, and then shared by all OCR commands.
  static const ocr::Resources resources;
  return resources;
}

}  // namespace

ocr::ReadingFits fits_rules(const std::vector<config::SortRule>& rules) {
  return [&rules](std::string_view text) { return sort::match_rule(text, rules).matched; };
}

std::string ocr_log_line(std::size_t page_number, float confidence, const std::string& text) {
  return fmt::format("[OCR] page {:3} | confidence: {}% | text: {}", page_number,
                     percent(confidence), shown(text));
}

std::string ocr_log_line(float confidence, const std::string& text) {
  return fmt::format("[OCR] confidence: {}% | text: {}", percent(confidence), shown(text));
}

std::expected<config::OcrResult, std::string> run_ocr(const ocr::Resources& resources,
                                                      const std::string& image_base64) {
  // Must stay alive through recognition, because the function made by fits_rules refers to its
  // rules.
  const auto settings = config::load_config();
  auto recognition = ocr::ocr_recognize(resources, image_base64, fits_rules(settings.sort_rules));
  if (!recognition) return std::unexpected(recognition.error());
  const float confidence = finite_or_zero(recognition->confidence);
  std::string text = correction::correct_text(recognition->text, settings.sort_rules);
  log::info(kTarget, ocr_log_line(confidence, text));
  // The raw text is moved out last, after the correction has read it.
  return config::OcrResult{std::move(text), std::move(recognition->text), confidence};
}

std::vector<config::OcrResult> run_ocr_batch(const ocr::Resources& resources,
                                             const std::vector<std::string>& images_base64) {
  // Settings are read once, before any image, so one batch sees one set of rules.
  const auto settings = config::load_config();

  const ocr::ReadingFits fits = fits_rules(settings.sort_rules);
  // Sized beforehand so that each parallel step writes only its own slot: no lock is needed and
  // input order is kept.
  std::vector<ocr::Recognition> recognitions(images_base64.size());
  // Returns only when every image is done, so capturing locals by reference is sound.
  tbb::parallel_for(std::size_t{0}, images_base64.size(), [&](std::size_t i) {
    recognitions[i] = ocr::ocr_batch_item(resources, images_base64[i], fits);
  });

  // Correction and logging stay on the calling thread, in input order.
  std::vector<config::OcrResult> results;
  results.reserve(recognitions.size());
  for (std::size_t i = 0; i < recognitions.size(); ++i) {
    auto& recognition = recognitions[i];
    const float confidence = finite_or_zero(recognition.confidence);
    // An empty reading, which is also what a failed image leaves, stays empty instead of being
    // matched against the rules.
    std::string text = recognition.text.empty()
                           ? std::string()
                           : correction::correct_text(recognition.text, settings.sort_rules);
    // Pages are logged from 1, so index 0 appears as page 1. Logging comes before the text is
    // moved into the result.
    log::info(kTarget, ocr_log_line(i + 1, confidence, text));
    results.push_back({std::move(text), std::move(recognition.text), confidence});
  }
  log::info(kTarget, fmt::format("[OCR] batch complete: {} pages processed", results.size()));
  return results;
}

// The temporary configuration lives until the end of the full expression, so its rules outlast the
// correction.
std::string correct_ocr_result(const std::string& raw) {
  return correction::correct_text(raw, config::load_config().sort_rules);
}

bool check_ocr(const ocr::Resources& resources) {
  return ocr::check_ocr_models(resources);
}

shell::CommandResult run_ocr_command(const CommandArgs& args, shell::AppHandle&) {
  auto result = run_ocr(engine_resources(), args.text("imageBase64"));
  if (!result) return std::unexpected(result.error());
  return config::serialize_ocr_result(*result);
}

// Has no error path for a single image: a failed one shows up as an empty entry in the array, so
// positions still match the input.
shell::CommandResult run_ocr_batch_command(const CommandArgs& args, shell::AppHandle&) {
  return config::serialize_ocr_results(
      run_ocr_batch(engine_resources(), args.text_list("imagesBase64")));
}

shell::CommandResult correct_ocr_result_command(const CommandArgs& args, shell::AppHandle&) {
  return config::json_string(correct_ocr_result(args.text("raw")));
}

// A failed model check is a normal reply of false, not a command error.
shell::CommandResult check_ocr_command(const CommandArgs&, shell::AppHandle&) {
  return std::string(check_ocr(engine_resources()) ? "true" : "false");
}

}  // namespace mervane::lib
