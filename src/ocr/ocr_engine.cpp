#include "ocr/ocr_engine.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <memory>
#include <thread>

#include "common/base64.hpp"
#include "log/log.hpp"
#include "ocr/image.hpp"
#include "ocr/image_tensor.hpp"
#include "ocr/instance_pool.hpp"
#include "ocr/ocr_dictionary.hpp"
#include "ocr/once_cell.hpp"
#include "ocr/onnx_session.hpp"
#include "ocr/pixel_budget.hpp"
#include "ocr/text_lines.hpp"
#include "platform/os_error.hpp"
#include "platform/whole_file.hpp"

namespace mervane::ocr {
namespace {

constexpr std::string_view kLogTarget = "app_lib::ocr";
constexpr std::uint32_t kMinimumWidth = 32;
constexpr float kUpsideDownThreshold = 0.9f;
constexpr std::array<float, 3> kMean{0.5f, 0.5f, 0.5f};
constexpr std::array<float, 3> kDivisor{0.5f, 0.5f, 0.5f};

// Each model's sessions, one per caller running at the same time: a batch runs on every core, one
// inference per worker thread, each session with a single thread of its own.
using SessionPool = InstancePool<OnnxSession>;

OnceCell<SessionPool> cls_session;
OnceCell<SessionPool> rec_session;
OnceCell<Dictionary> ocr_dictionary;

std::string not_found(std::string_view file_name) {
  return "リソースが見つかりません: " + std::string(file_name);
}

bool metadata_readable(const std::filesystem::path& path) {
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  return !error && std::filesystem::exists(status);
}

std::size_t sessions_per_model() {
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : cores;
}

// Fills `cell` with the first session for `model` unless it is already there; the pool loads the
// same file again when every session is busy. `tag` is "CLS" or "REC".
std::expected<SessionPool*, std::string> session(const Resources& resources,
                                                 OnceCell<SessionPool>& cell,
                                                 std::string_view model, std::string_view tag) {
  if (SessionPool* stored = cell.get()) return stored;
  auto path = find_paddleocr_file(resources, model);
  if (!path) return std::unexpected(path.error());
  auto loaded = OnnxSession::load(*path);
  if (!loaded) {
    const bool options = loaded.error().stage == OnnxSession::LoadError::Stage::options;
    return std::unexpected(std::string(tag) + (options ? " Builderエラー: " : " Loadエラー: ") +
                           loaded.error().text);
  }
  // A further session that cannot be loaded (memory) only means fewer run side by side.
  auto load_more = [file = *path, tag = std::string(tag)]() -> std::unique_ptr<OnnxSession> {
    auto more = OnnxSession::load(file);
    if (more) return std::move(*more);
    log::warn(kLogTarget, tag + " Loadエラー: " + more.error().text);
    return nullptr;
  };
  return cell.set(std::make_unique<SessionPool>(std::move(*loaded), std::move(load_more),
                                                sessions_per_model()));
}

std::expected<const Dictionary*, std::string> dictionary(const Resources& resources) {
  if (const Dictionary* stored = ocr_dictionary.get()) return stored;
  auto path = find_paddleocr_file(resources, kDictionaryFile);
  if (!path) return std::unexpected(path.error());
  auto text = platform::read_whole_file_string(*path);
  if (!text) return std::unexpected("Dict read error: " + text.error());
  auto parsed = parse_dictionary(*text);
  if (!parsed) return std::unexpected(parsed.error());
  return ocr_dictionary.set(std::make_unique<Dictionary>(std::move(*parsed)));
}

// Runs the classifier: whether it finds the image upside down. Every failure here answers no:
// orientation is a refinement, never a reason to lose the text.
bool classified_upside_down(SessionPool& classifier, OnnxSession::Input input) {
  bool upside_down = false;
  std::expected<std::string, std::string> outcome;
  try {
    outcome = classifier.with([&](OnnxSession& session) -> std::string {
      auto outputs = session.run("x", input);
      if (!outputs) return "CLS推論に失敗（方向補正をスキップ）: " + outputs.error();
      auto scores = outputs->first_as_floats();
      upside_down = scores && is_upside_down(scores->data, scores->shape.size());
      return {};
    });
  } catch (const std::exception& e) {
    // That session is dropped; this call still goes on with the image unturned.
    outcome = "CLS推論に失敗（方向補正をスキップ）: " + std::string(e.what());
  }
  if (!outcome) {
    log::warn(kLogTarget, "CLSセッションのロックに失敗: " + outcome.error());
  } else if (!outcome->empty()) {
    log::warn(kLogTarget, *outcome);
  }
  return upside_down;
}

Recognition recognise(SessionPool& recogniser, OnnxSession::Input input,
                      const Dictionary& dictionary) {
  std::string warning;
  std::expected<Recognition, std::string> outcome;
  try {
    outcome = recogniser.with([&](OnnxSession& session) -> Recognition {
      auto outputs = session.run("x", input);
      if (!outputs) {
        warning = "REC推論に失敗: " + outputs.error();
        return {};
      }
      auto scores = outputs->first_as_floats();
      if (!scores) return {};
      return ctc_greedy_decode(scores->data, scores->shape, dictionary);
    });
  } catch (const std::exception& e) {
    // That session is dropped; this call gives the empty result.
    log::warn(kLogTarget, "REC推論に失敗: " + std::string(e.what()));
    return {};
  }
  if (!outcome) {
    log::warn(kLogTarget, "RECセッションのロックに失敗: " + outcome.error());
    return {};
  }
  if (!warning.empty()) log::warn(kLogTarget, warning);
  return *outcome;
}

// The model input [1, 3, 48, width] for `image`. A tensor too large to allocate (an extremely
// wide image) is reported like any other tensor error instead of ending the process.
std::expected<OnnxSession::Input, std::string> image_tensor(const Image& image,
                                                            std::uint32_t width) {
  const std::array<std::int64_t, 4> shape{1, 3, kTensorHeight, width};
  try {
    return OnnxSession::make_input(preprocess_for_recognition(image, width, kMean, kDivisor),
                                   shape);
  } catch (const std::exception& e) {
    return std::unexpected(std::string(e.what()));
  }
}

// Decoded pixels held at once by all callers. A batch recognises on every core: eight crops of the
// usual size (up to about 6 million pixels) are decoded side by side, while two of the largest
// allowed (kMaxImagePixels) take turns. At up to eight bytes a pixel while an image is decoded
// and turned, this keeps a batch's images under about half a gigabyte.
constexpr std::uint64_t kDecodedPixelBudget = 64'000'000;

PixelBudget& decoding_budget() {
  static PixelBudget budget(kDecodedPixelBudget);
  return budget;
}

// What the recogniser reads: first the image turned when the classifier found it upside down, as it
// came otherwise; then, when needed, the other way. The classifier takes text of point-symmetric
// glyphs for text upside down (an "M-303" in a technical font looks like "E0E-W" turned), so an
// image it finds upside down is always read both ways. And it keeps about half of the images that
// are upside down upright, so an image it keeps upright whose reading is weak is read turned too.
// The more confident reading wins.
struct RecognitionInputs {
  OnnxSession::Input first;
  OnnxSession::Input other_way;
  bool classified_upside_down = false;
};

// The input tensors for the recogniser for one line of text. A line that cannot be read is
// refused before the classifier looks at it.
std::expected<RecognitionInputs, std::string> prepare_line(SessionPool& classifier,
                                                           const Image& image) {
  const auto width = recognition_columns(image);
  if (!width) return std::unexpected(width.error());

  auto cls_input = image_tensor(image, kClassifierWidth);
  if (!cls_input) return std::unexpected("CLS Tensor作成エラー: " + cls_input.error());
  const bool upside_down = classified_upside_down(classifier, std::move(*cls_input));

  auto as_given = image_tensor(image, *width);
  if (!as_given) return std::unexpected("REC Tensor作成エラー: " + as_given.error());
  auto turned = image_tensor(rotate_180(image), *width);
  if (!turned) return std::unexpected("REC Tensor作成エラー: " + turned.error());
  if (!upside_down) {
    return RecognitionInputs{.first = std::move(*as_given), .other_way = std::move(*turned)};
  }
  return RecognitionInputs{.first = std::move(*turned),
                           .other_way = std::move(*as_given),
                           .classified_upside_down = true};
}

// The lines of text of one image in reading order, and the share of the decoding budget that
// they hold: once they are cut out, the decoded image is released and its share shrinks to the
// lines' own pixels, so the (long) recognition holds little of the budget.
struct LinesToRead {
  std::vector<Image> lines;
  PixelBudget::Lease lease;
};

std::expected<LinesToRead, std::string> find_lines(std::string_view image_base64) {
  auto bytes = common::decode_base64(image_base64);
  if (!bytes) return std::unexpected("Base64デコードに失敗: " + bytes.error());
  // The header's size, reserved before decoding; an image beyond kMaxImagePixels is refused by
  // the decoder without taking anything, and bytes that are no PNG fail there too.
  const auto declared = declared_size(*bytes);
  const std::uint64_t pixels =
      declared ? std::uint64_t{declared->first} * declared->second : std::uint64_t{0};
  LinesToRead found{
      .lines = {},
      .lease = decoding_budget().reserve(pixels <= kMaxImagePixels ? pixels : std::uint64_t{0})};
  {
    auto image = decode_image(*bytes);
    if (!image) return std::unexpected("画像ロード失敗: " + image.error());
    found.lines = lines_to_read(*image);
  }
  std::uint64_t kept = 0;
  for (const Image& line : found.lines) kept += std::uint64_t{line.width} * line.height;
  found.lease.keep(kept);
  return found;
}

float finite_confidence(const Recognition& r) {
  return std::isfinite(r.confidence) ? r.confidence : 0.0f;
}

Recognition read_line(SessionPool& recogniser, RecognitionInputs& inputs,
                      const Dictionary& dictionary) {
  Recognition result = recognise(recogniser, std::move(inputs.first), dictionary);
  if (inputs.classified_upside_down || finite_confidence(result) < kWeakReadingConfidence) {
    Recognition other = recognise(recogniser, std::move(inputs.other_way), dictionary);
    if (finite_confidence(other) > finite_confidence(result)) result = std::move(other);
  }
  result.confidence = finite_confidence(result);
  return result;
}

// Each line is classified and prepared only when its turn comes, so the lines after a reading
// that fits cost nothing. A line that cannot be prepared is left out: the image fails only when
// none can be, with the error of the first, so whether a line is read never depends on another
// line being readable.
std::expected<Recognition, std::string> recognize_image(SessionPool& classifier,
                                                        SessionPool& recogniser,
                                                        const Dictionary& dictionary,
                                                        std::string_view image_base64,
                                                        const ReadingFits& fits) {
  auto found = find_lines(image_base64);
  if (!found) return std::unexpected(found.error());
  std::vector<Recognition> readings;
  std::vector<std::string> left_out;
  for (Image& line : found->lines) {
    auto inputs = prepare_line(classifier, line);
    line = Image{};
    if (!inputs) {
      left_out.push_back(std::move(inputs.error()));
      continue;
    }
    readings.push_back(read_line(recogniser, *inputs, dictionary));
    const std::string& text = readings.back().text;
    if (fits && !text.empty() && fits(text)) break;  // the other lines need no reading
  }
  if (readings.empty() && !left_out.empty()) return std::unexpected(left_out.front());
  for (const std::string& error : left_out) log::warn(kLogTarget, "行をスキップ: " + error);
  return choose_line_reading(readings, fits);
}

}  // namespace

std::expected<std::filesystem::path, std::string> find_paddleocr_file(const Resources& resources,
                                                                      std::string_view file_name) {
  const std::filesystem::path relative =
      std::filesystem::path("resources") / "paddleocr" / std::string(file_name);
  if (resources.resource_folder) {
    if (auto folder = resources.resource_folder()) {
      auto candidate = *folder / relative;
      if (metadata_readable(candidate)) return candidate;
    }
  }
  if (metadata_readable(relative)) return relative;
  return std::unexpected(not_found(file_name));
}

bool check_ocr_models(const Resources& resources) {
  const bool classifier = find_paddleocr_file(resources, kClassifierModel).has_value();
  const bool recogniser = find_paddleocr_file(resources, kRecogniserModel).has_value();
  return classifier && recogniser;
}

std::uint32_t recognition_width(std::uint32_t width, std::uint32_t height) {
  const float scaled =
      (static_cast<float>(kTensorHeight) / static_cast<float>(height)) * static_cast<float>(width);
  std::uint32_t columns = 0;
  if (scaled >= 4294967296.0f) {
    columns = UINT32_MAX;
  } else if (scaled > 0.0f) {  // NaN and negatives give 0
    columns = static_cast<std::uint32_t>(scaled);
  }
  return columns < kMinimumWidth + 1 ? kMinimumWidth : columns;
}

std::expected<std::uint32_t, std::string> recognition_columns(const Image& line) {
  if (line.width == 0 || line.height == 0)
    return std::unexpected(std::string("画像サイズが不正です（幅または高さが0）"));
  const std::uint32_t width = recognition_width(line.width, line.height);
  if (width > kMaxRecognitionWidth) {
    return std::unexpected(fmt::format(
        "REC Tensor作成エラー: recognition width {} of a {} x {} image exceeds {} columns", width,
        line.width, line.height, kMaxRecognitionWidth));
  }
  return width;
}

bool is_upside_down(std::span<const float> scores, std::size_t dimensions) {
  return scores.size() >= 2 && dimensions >= 2 && scores[1] > kUpsideDownThreshold;
}

std::expected<Recognition, std::string> ocr_recognize(const Resources& resources,
                                                      std::string_view image_base64,
                                                      const ReadingFits& fits) {
  auto classifier = session(resources, cls_session, kClassifierModel, "CLS");
  if (!classifier) return std::unexpected(classifier.error());
  auto recogniser = session(resources, rec_session, kRecogniserModel, "REC");
  if (!recogniser) return std::unexpected(recogniser.error());
  auto characters = dictionary(resources);
  if (!characters) return std::unexpected(characters.error());
  try {
    return recognize_image(**classifier, **recogniser, **characters, image_base64, fits);
  } catch (const std::exception& e) {
    // Only allocation can still throw here (decoding an enormous image).
    return std::unexpected("画像ロード失敗: " + std::string(e.what()));
  }
}

Recognition ocr_batch_item(const Resources& resources, std::string_view image_base64,
                           const ReadingFits& fits) {
  auto result = ocr_recognize(resources, image_base64, fits);
  if (result) return *result;
  log::warn(kLogTarget, "OCRバッチ処理で個別エラー: " + result.error());
  return {};
}

}  // namespace mervane::ocr
