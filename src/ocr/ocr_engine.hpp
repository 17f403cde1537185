// The OCR engine: reads the drawing number in one small page image (a PNG sent as Base64). An
// orientation classifier first decides whether the image is upside down, then the text-line
// recogniser's scores are decoded against its dictionary. Both models and the dictionary are
// loaded on first use from resources/paddleocr/ and kept for the life of the process.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "ocr/ctc_decode.hpp"
#include "ocr/resources.hpp"
#include "ocr/text_lines.hpp"

namespace mervane::ocr {

inline constexpr const char* kClassifierModel = "ch_ppocr_mobile_v2.0_cls_infer.onnx";
inline constexpr const char* kRecogniserModel = "ch_PP-OCRv4_rec_infer.onnx";
inline constexpr const char* kDictionaryFile = "ppocr_keys_v1.txt";

// Looks for resources/paddleocr/<file_name> in the application's resource folder, then in the
// working folder. Error: "リソースが見つかりません: " + file name.
std::expected<std::filesystem::path, std::string> find_paddleocr_file(const Resources& resources,
                                                                      std::string_view file_name);

// Whether both model files can be found (the dictionary is not checked, nothing is loaded).
bool check_ocr_models(const Resources& resources);

// Recognises the text of one Base64-encoded image. Safe to call from several threads at once;
// each caller runs a session of its own, made when every one made so far is busy, up to one per
// core. Errors are the texts shown to the user. An image that holds several lines of text has them
// read tallest first, up to the first reading that `fits` accepts; choose_line_reading picks among
// the readings made. A line that cannot be read (recognition_columns) is left out with a
// warning; an image none of whose lines can be read fails with the first line's error.
std::expected<Recognition, std::string> ocr_recognize(const Resources& resources,
                                                      std::string_view image_base64,
                                                      const ReadingFits& fits = {});

// ocr_recognize for one image of a batch: an error is logged as a warning and gives the empty
// text with confidence 0, so one bad image never fails the batch.
Recognition ocr_batch_item(const Resources& resources, std::string_view image_base64,
                           const ReadingFits& fits = {});

// The width of the recogniser's input for a w x h image at height 48: (48 / h) * w in 32-bit
// floats, truncated, at least 32 columns.
std::uint32_t recognition_width(std::uint32_t width, std::uint32_t height);

// The widest recogniser input an image may need; a wider one is refused ("REC Tensor作成エラー: ").
// The recogniser's time and memory grow with the width (about 0.5 ms and 120 KB a column): a
// 138-byte PNG of 20000 x 1 pixels would ask for 960000 columns and over 12 GB. A title block is
// about three times as wide as high (W around 130), and even a strip along the whole bottom of an
// A0 sheet, 1189 x 40 mm, needs only 1430 columns; 4096 allows a text line 85 times as wide as
// high.
inline constexpr std::uint32_t kMaxRecognitionWidth = 4096;

// The recogniser's input width for one line of text, or why it cannot be read: an empty image
// ("画像サイズが不正です（幅または高さが0）"), or one wider than kMaxRecognitionWidth columns
// ("REC Tensor作成エラー: recognition width ...").
std::expected<std::uint32_t, std::string> recognition_columns(const Image& line);

// The width of the classifier's input (its height is the recogniser's, 48).
inline constexpr std::uint32_t kClassifierWidth = 192;

// A first reading less confident than this is weak: the line is then read turned as well.
inline constexpr float kWeakReadingConfidence = 0.65f;

// Whether the classifier's output says the image is upside down: at least two values, at least
// two dimensions, and value 1 strictly above 0.9 (as a 32-bit float).
bool is_upside_down(std::span<const float> scores, std::size_t dimensions);

}  // namespace mervane::ocr
