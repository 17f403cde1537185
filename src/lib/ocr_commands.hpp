// The page's OCR commands: one image (the page's test run), or all page images of one file at once
// on the process-wide data-parallel pool; each recognised text is corrected against the sort rules
// of the settings file and logged.
#pragma once

#include <expected>
#include <string>
#include <vector>

#include "config/records.hpp"
#include "lib/command_body.hpp"
#include "ocr/resources.hpp"
#include "ocr/text_lines.hpp"

namespace mervane::lib {

std::expected<config::OcrResult, std::string> run_ocr(const ocr::Resources& resources,
                                                      const std::string& image_base64);
// One result per image, in input order; a failing image gives the empty text with confidence 0.
std::vector<config::OcrResult> run_ocr_batch(const ocr::Resources& resources,
                                             const std::vector<std::string>& images_base64);
std::string correct_ocr_result(const std::string& raw);
// Among the lines of a rectangle, the drawing number is the one the user's rules know. The
// function refers to `rules`, which must outlive it.
ocr::ReadingFits fits_rules(const std::vector<config::SortRule>& rules);
bool check_ocr(const ocr::Resources& resources);

// "[OCR] page   1 | confidence:  93.0% | text: A-1" and its single-image form without the page.
std::string ocr_log_line(std::size_t page_number, float confidence, const std::string& text);
std::string ocr_log_line(float confidence, const std::string& text);

// The dispatcher's adapters: arguments in, compact JSON out.
shell::CommandResult run_ocr_command(const CommandArgs& args, shell::AppHandle& app);
shell::CommandResult run_ocr_batch_command(const CommandArgs& args, shell::AppHandle& app);
shell::CommandResult correct_ocr_result_command(const CommandArgs& args, shell::AppHandle& app);
shell::CommandResult check_ocr_command(const CommandArgs& args, shell::AppHandle& app);

}  // namespace mervane::lib
