/*
 * Draws pictures of invented drawing numbers together with the text they should be read as.
 * make_eval_set checks the fonts and then has render draw each crop with its own generator: choose
 * a number and categories, measure the text, lay out the picture, turn or roughen it, and store it
 * as PNG. eval_rules builds the sort rules from the table the numbers come from. draw_crop leaves
 * nothing to chance and draws exactly what its caller describes. In render the order of the random
 * draws is part of the result: one added or moved changes the crops.
 */
#include "eval_set.hpp"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <random>
#include <stdexcept>

namespace mervane::ocr::eval {
namespace {

// One row feeds both drawing_number and eval_rules, so an edit changes the numbers and the rules
// together. The pattern needs at least as many @ as the prefix has letters, or the number would
// lose the end of its prefix.
struct Discipline {
  const char* prefix;
  const char* label;
  const char* pattern;  // "@" letter, "#" digit, anything else itself
};

// Prefixes are chosen so that none begins another: the first rule that matches wins, and the set
// should measure reading, not rule order.
constexpr std::array<Discipline, 8> kDisciplines{{
    {"A", "意匠", "@-###"},           // A-101
    {"S", "構造", "@-###-##"},        // S-201-03
    {"M", "機械", "@#-####"},         // M2-0045
    {"KX", "外構", "@@-####"},        // KX-7731
    {"E", "電気", "@-##.##"},         // E-12.05
    {"P", "衛生", "@##"},             // P12
    {"FP", "防災", "@@-####-@"},      // FP-0012-A
    {"DTL", "詳細", "@@@-####-@##"},  // DTL-1001-A02
}};

constexpr std::array<const char*, 5> kFonts{
    "osifont",                // technical ISO lettering
    "DejaVu Sans",            // a sans
    "DejaVu Sans Condensed",  // a condensed sans
    "DejaVu Sans Mono",       // a monospace
    "Nimbus Sans Narrow",     // a narrow sans
};

// Pixel sizes. The first four, up to 20, put a crop in the small category in render.
constexpr std::array<int, 12> kHeights{14, 16, 18, 20, 24, 28, 32, 40, 48, 56, 64, 80};

constexpr std::array<const char*, 4> kSecondLines{"SCALE 1:100", "REV 2", "2024.05.12",
                                                  "SHEET 3 OF 12"};

using Rng = std::mt19937;

int uniform(Rng& rng, int low, int high) {  // both ends included
  // For 12 to 28 the remainder is taken by 17, giving 0 to 16, and so 12 to 28. low must not be
  // above high.
  return low + static_cast<int>(rng() % static_cast<unsigned>(high - low + 1));
}

// A number for `discipline`: its prefix, then random characters of the kinds the pattern asks
// for, with the pattern's own separators.
std::string drawing_number(const Discipline& discipline, Rng& rng) {
  // I, O and Q are left out, so a random letter is never one easily taken for a 1 or a 0.
  static constexpr std::string_view kLetters = "ABCDEFGHJKLMNPRSTUVWXYZ";
  std::string out;
  const std::string_view prefix = discipline.prefix;
  std::size_t letters_taken = 0;
  for (const char c : std::string_view(discipline.pattern)) {
    if (c == '@') {
      // With prefix FP and pattern @@-####-@ the first two @ become F and P; at the third,
      // letters_taken is 2 and a random letter is used.
      out +=
          letters_taken < prefix.size() ? prefix[letters_taken] : kLetters[rng() % kLetters.size()];
      ++letters_taken;
    } else if (c == '#') {
      out += static_cast<char>('0' + rng() % 10);
    } else {
      out += c;
    }
  }
  return out;
}

// The deleters tie each cairo or Pango object to the function that must release it, so early
// returns and exceptions release it too.
struct SurfaceDeleter {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct CairoDeleter {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};
// Serves layouts, contexts and fonts alike, since all of them are GObjects.
struct ObjectDeleter {
  void operator()(gpointer p) const { g_object_unref(p); }
};
struct FontDescriptionDeleter {
  void operator()(PangoFontDescription* d) const { pango_font_description_free(d); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using Cairo = std::unique_ptr<cairo_t, CairoDeleter>;
using Layout = std::unique_ptr<PangoLayout, ObjectDeleter>;
using FontDescription = std::unique_ptr<PangoFontDescription, FontDescriptionDeleter>;

FontDescription font(const char* family, int pixel_size) {
  FontDescription description(pango_font_description_from_string(family));
  // An absolute size is in device units, here pixels, times PANGO_SCALE. An ordinary size would be
  // in points and depend on the resolution.
  pango_font_description_set_absolute_size(description.get(), pixel_size * PANGO_SCALE);
  return description;
}

// Fontconfig quietly substitutes a missing family; the set must not.
void require_font(const char* family) {
  // The default font map belongs to Pango and is not released here, unlike the context made from
  // it.
  PangoFontMap* map = pango_cairo_font_map_get_default();
  std::unique_ptr<PangoContext, ObjectDeleter> context(pango_font_map_create_context(map));
  const FontDescription wanted = font(family, 20);
  std::unique_ptr<PangoFont, ObjectDeleter> loaded(
      pango_font_map_load_font(map, context.get(), wanted.get()));
  if (!loaded) throw std::runtime_error(std::string("font not installed: ") + family);
  const FontDescription got(pango_font_describe(loaded.get()));
  // The wanted family is taken from the parsed description, because Pango reads a trailing word
  // such as Condensed as a style and not as part of the family.
  const std::string want = pango_font_description_get_family(wanted.get());
  const std::string have = pango_font_description_get_family(got.get());
  // A reported family that begins the wanted name is accepted too, so DejaVu Sans passes for
  // DejaVu Sans Condensed.
  if (have != want && std::string(family).find(have) != 0) {
    throw std::runtime_error("font not installed: " + std::string(family) + " (fontconfig offers " +
                             have + "; scripts/setup installs the fonts)");
  }
}

Layout text_layout(cairo_t* cr, const std::string& text, const char* family, int pixel_size) {
  Layout layout(pango_cairo_create_layout(cr));
  const FontDescription description = font(family, pixel_size);
  // The layout keeps its own copies of the description and the text, so neither has to outlive
  // this function.
  pango_layout_set_font_description(layout.get(), description.get());
  pango_layout_set_text(layout.get(), text.c_str(), -1);
  return layout;
}

// Grey-level noise and a 3 x 3 blur over an RGB24 surface, as a scanned sheet gives.
void scan_look(cairo_surface_t* surface, Rng& rng) {
  // cairo must finish pending drawing before the pixels are touched directly, and must be told
  // afterwards that they changed.
  cairo_surface_flush(surface);
  const int width = cairo_image_surface_get_width(surface);
  const int height = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  std::vector<float> grey(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    // A pixel takes four bytes and a row may be padded, hence the stride. One byte is enough for
    // the grey, as ink and paper are drawn with equal red, green and blue.
    for (int x = 0; x < width; ++x) grey[y * width + x] = data[y * stride + x * 4];
  }
  // The blur goes to a second buffer because each pixel still needs the unblurred values of its
  // neighbours.
  std::vector<float> blurred(grey.size());
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      float sum = 0;
      int n = 0;
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          const int yy = std::clamp(y + dy, 0, height - 1);
          const int xx = std::clamp(x + dx, 0, width - 1);
          // The centre weighs 4 and each of the eight neighbours 1, 12 in all. A lone black pixel
          // on white becomes 8 * 255 / 12 = 170. At the border the clamped edge pixels are counted
          // again, so the weight stays 12.
          sum += grey[yy * width + xx] * (dx == 0 && dy == 0 ? 4.0f : 1.0f);
          n += dx == 0 && dy == 0 ? 4 : 1;
        }
      }
      blurred[y * width + x] = sum / static_cast<float>(n);
    }
  }
  // The strength is drawn once per crop, so some sheets are rougher than others.
  std::normal_distribution<float> noise(0.0f, static_cast<float>(uniform(rng, 12, 28)));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Without the clamp a bright pixel could wrap when narrowed to a byte: 275 would turn into
      // 19.
      const float v = std::clamp(blurred[y * width + x] + noise(rng), 0.0f, 255.0f);
      const auto byte = static_cast<unsigned char>(std::lround(v));
      unsigned char* px = data + y * stride + x * 4;
      px[0] = px[1] = px[2] = byte;
    }
  }
  cairo_surface_mark_dirty(surface);
}

// cairo hands over the PNG in pieces, so each call appends to the vector passed as closure.
cairo_status_t append_png(void* closure, const unsigned char* data, unsigned int length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(closure);
  out->insert(out->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

EvalCrop render(std::size_t index, Rng& rng) {
  EvalCrop crop;
  const Discipline& discipline = kDisciplines[rng() % kDisciplines.size()];
  crop.expected = drawing_number(discipline, rng);
  // The font changes with every crop and the height after every five, so 60 crops in a row cover
  // each pair once. Crop 7 gets the third font and the second height, 16.
  crop.font = kFonts[index % kFonts.size()];
  crop.text_height = kHeights[(index / kFonts.size()) % kHeights.size()];
  if (crop.text_height <= 20) crop.categories |= kSmall;
  // Each category has its own draw, so a crop can be in several of them or in none.
  if (rng() % 3 == 0) crop.categories |= kFramed;
  if (rng() % 4 == 0) crop.categories |= kTurned;
  if (rng() % 4 == 0) crop.categories |= kNoisy;
  if (rng() % 5 == 0) crop.categories |= kTwoLines;
  if (rng() % 5 == 0) crop.categories |= kWide;

  // Measure the text on a scratch surface first, then lay the crop out around it.
  Surface scratch(cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1));
  Cairo measure(cairo_create(scratch.get()));
  Layout number = text_layout(measure.get(), crop.expected, crop.font.c_str(), crop.text_height);
  PangoRectangle ink, logical;
  pango_layout_get_pixel_extents(number.get(), &ink, &logical);
  // Chosen and measured even when the crop has one line, so the draws that follow do not shift
  // with kTwoLines.
  const char* second_text = kSecondLines[rng() % kSecondLines.size()];
  const int second_size = std::max(10, crop.text_height * 2 / 5);
  Layout second = text_layout(measure.get(), second_text, crop.font.c_str(), second_size);
  PangoRectangle second_ink, second_logical;
  pango_layout_get_pixel_extents(second.get(), &second_ink, &second_logical);

  const bool wide = crop.categories & kWide;
  // For a text height of 14 the side margin is 28 to 112 pixels in a wide crop and 8 to 26
  // otherwise.
  const int margin_x = wide ? uniform(rng, 2 * crop.text_height, 8 * crop.text_height)
                            : uniform(rng, crop.text_height / 3 + 4, crop.text_height + 12);
  const int margin_y = wide ? uniform(rng, crop.text_height, 3 * crop.text_height)
                            : uniform(rng, crop.text_height / 5 + 3, crop.text_height / 2 + 8);
  const bool two_lines = crop.categories & kTwoLines;
  const int text_width = std::max(logical.width, two_lines ? second_logical.width : 0);
  const int width = text_width + 2 * margin_x;
  const int line_gap = crop.text_height / 6 + 2;
  const int height =
      logical.height + 2 * margin_y + (two_lines ? second_logical.height + line_gap : 0);

  Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
  Cairo cr(cairo_create(surface.get()));
  cairo_set_source_rgb(cr.get(), 1, 1, 1);
  cairo_paint(cr.get());
  // Noisy crops get dark grey ink in place of full black.
  const double ink_level = (crop.categories & kNoisy) ? 0.15 : 0.0;
  cairo_set_source_rgb(cr.get(), ink_level, ink_level, ink_level);

  if (crop.categories & kFramed) {
    // Cell lines of a title block: the cell's own frame close to the text, and a neighbouring
    // cell's edge that the crop cuts through.
    const double line = std::max(1.0, crop.text_height / 16.0);
    cairo_set_line_width(cr.get(), line);
    // The upper end keeps the centre of the frame's upper line at least 2 pixels above the text's
    // layout box.
    const double inset = uniform(rng, 2, std::max(3, margin_y - 2));
    cairo_rectangle(cr.get(), inset, inset, width - 2 * inset, height - 2 * inset);
    cairo_stroke(cr.get());
    if (rng() % 2 == 0) {
      const double x = width - inset - uniform(rng, 1, std::max(2, margin_x / 2));
      cairo_move_to(cr.get(), x, 0);
      cairo_line_to(cr.get(), x, height);
      cairo_stroke(cr.get());
    }
  }

  Layout drawn = text_layout(cr.get(), crop.expected, crop.font.c_str(), crop.text_height);
  cairo_move_to(cr.get(), margin_x, margin_y);
  pango_cairo_show_layout(cr.get(), drawn.get());
  if (two_lines) {
    Layout drawn_second = text_layout(cr.get(), second_text, crop.font.c_str(), second_size);
    cairo_move_to(cr.get(), margin_x, margin_y + logical.height + line_gap);
    pango_cairo_show_layout(cr.get(), drawn_second.get());
  }

  if (crop.categories & kTurned) {
    Surface turned(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
    Cairo tc(cairo_create(turned.get()));
    // Moving the origin to the far corner before the half turn keeps the picture inside the
    // surface: point (x, y) lands on (width - x, height - y).
    cairo_translate(tc.get(), width, height);
    cairo_rotate(tc.get(), M_PI);
    cairo_set_source_surface(tc.get(), surface.get(), 0, 0);
    cairo_paint(tc.get());
    surface = std::move(turned);
  }
  // This comes last because it works on the finished pixels, lines and second text included.
  if (crop.categories & kNoisy) scan_look(surface.get(), rng);

  cairo_surface_write_to_png_stream(surface.get(), append_png, &crop.png);
  return crop;
}

}  // namespace

const char* category_name(unsigned index) {
  static constexpr std::array<const char*, kCategoryCount> kNames{"small", "framed",    "turned",
                                                                  "noisy", "two lines", "wide"};
  // at() throws for an index of kCategoryCount or more.
  return kNames.at(index);
}

std::vector<config::SortRule> eval_rules() {
  std::vector<config::SortRule> rules;
  for (const Discipline& d : kDisciplines) {
    rules.push_back({.prefix = d.prefix,
                     .sub = std::nullopt,
                     .suffix_filter = std::nullopt,
                     .label = d.label,
                     .pattern = d.pattern});
  }
  return rules;
}

std::vector<std::uint8_t> draw_crop(const CropDrawing& drawing) {
  constexpr const char* kFamily = "DejaVu Sans";
  require_font(kFamily);
  Surface scratch(cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1));
  Cairo measure(cairo_create(scratch.get()));
  Layout number = text_layout(measure.get(), drawing.text, kFamily, drawing.text_height);
  PangoRectangle ink, logical;
  pango_layout_get_pixel_extents(number.get(), &ink, &logical);
  // The size comes from the ink and not from the layout box, so the margins are the exact white
  // space around the visible number. Subtracting ink.x and ink.y below puts the ink at the margin.
  const int width = ink.width + 2 * drawing.margin_x;
  const int height = ink.height + 2 * drawing.margin_y;

  Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
  Cairo cr(cairo_create(surface.get()));
  cairo_set_source_rgb(cr.get(), 1, 1, 1);
  cairo_paint(cr.get());
  cairo_set_source_rgb(cr.get(), 0, 0, 0);
  // A negative inset means no frame. With 3 the line is centred on 3.5 and fills the pixels from 3
  // to 4.
  if (drawing.frame_inset >= 0) {
    const double inset = drawing.frame_inset + 0.5;  // a one-pixel line on whole pixels
    cairo_set_line_width(cr.get(), 1.0);
    cairo_rectangle(cr.get(), inset, inset, width - 2 * inset, height - 2 * inset);
    cairo_stroke(cr.get());
  }
  cairo_move_to(cr.get(), drawing.margin_x - ink.x, drawing.margin_y - ink.y);
  pango_cairo_show_layout(cr.get(), number.get());
  if (!drawing.label.empty()) {
    Layout label =
        text_layout(cr.get(), drawing.label, kFamily, std::max(10, drawing.text_height / 3));
    PangoRectangle label_ink, label_logical;
    pango_layout_get_pixel_extents(label.get(), &label_ink, &label_logical);
    const int gap = std::max(2, drawing.text_height / 6);
    // The label's ink ends `gap` pixels above the number's ink. The picture is not enlarged for
    // it, so margin_y must leave room for both label and gap.
    cairo_move_to(cr.get(), drawing.margin_x - label_ink.x,
                  drawing.margin_y - gap - label_ink.height - label_ink.y);
    pango_cairo_show_layout(cr.get(), label.get());
  }
  std::vector<std::uint8_t> png;
  cairo_surface_write_to_png_stream(surface.get(), append_png, &png);
  return png;
}

std::vector<EvalCrop> make_eval_set(std::size_t count) {
  // All fonts are checked before anything is drawn, so a missing one throws at once, even for a
  // count of 0.
  for (const char* family : kFonts) require_font(family);
  std::vector<EvalCrop> crops;
  crops.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    // One generator per crop: crop i does not depend on how many crops come before it.
    Rng rng(0x5EED0000u + static_cast<Rng::result_type>(i));
    crops.push_back(render(i, rng));
  }
  return crops;
}

}  // namespace mervane::ocr::eval
