#include "ocr/text_lines.hpp"

#include <algorithm>
#include <array>
#include <cstring>

namespace mervane::ocr {
namespace {

// A text needs at least this much difference between paper and ink to be found at all; scanner
// noise on blank paper stays well below it.
constexpr int kMinimumContrast = 48;

// The grey level of every pixel and the level below which a pixel counts as ink.
struct InkLevels {
  std::vector<std::uint8_t> grey;
  int paper = 255;
  int dark = 0;       // the darkest ink
  int threshold = 0;  // ink: grey < threshold
  bool found = false;
};

InkLevels ink_levels(const Image& image) {
  InkLevels levels;
  const std::size_t count = std::size_t{image.width} * image.height;
  const std::size_t c = image.channels;
  if (count == 0 || c == 0 || image.pixels.size() < count * c) return levels;
  levels.grey.resize(count);
  std::array<std::size_t, 256> histogram{};
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* p = &image.pixels[i * c];
    const std::uint8_t v =
        c >= 3 ? static_cast<std::uint8_t>((299u * p[0] + 587u * p[1] + 114u * p[2] + 500u) / 1000u)
               : p[0];
    levels.grey[i] = v;
    ++histogram[v];
  }
  // Paper is what most of a crop shows; ink is taken from the darkest few pixels, which even a
  // small number in a generously drawn rectangle still fills.
  const auto level_at = [&](std::size_t rank) {
    std::size_t seen = 0;
    for (int v = 0; v < 256; ++v) {
      seen += histogram[static_cast<std::size_t>(v)];
      if (seen > rank) return v;
    }
    return 255;
  };
  levels.paper = level_at(count / 2);
  levels.dark = level_at(count / 500);
  levels.found = levels.paper - levels.dark >= kMinimumContrast;
  levels.threshold = (levels.paper + levels.dark + 1) / 2;
  return levels;
}

// Ink pixels of one image as 0 / 1, row-major.
struct InkMask {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> ink;
  std::uint8_t at(std::uint32_t x, std::uint32_t y) const {
    return ink[std::size_t{y} * width + x];
  }
};

InkMask ink_mask(const Image& image, const InkLevels& levels) {
  InkMask mask{image.width, image.height, std::vector<std::uint8_t>(levels.grey.size())};
  for (std::size_t i = 0; i < levels.grey.size(); ++i) {
    mask.ink[i] = levels.grey[i] < levels.threshold ? 1 : 0;
  }
  return mask;
}

void paint_paper(Image& image, std::size_t pixel, int paper) {
  const std::size_t c = image.channels;
  const std::size_t colours = c == 2 || c == 4 ? c - 1 : c;  // alpha stays as it is
  std::memset(&image.pixels[pixel * c], paper, colours);
}

// A row or column of ink that a noise speck cannot fake.
constexpr std::uint32_t kMinimumInkPerRow = 2;

}  // namespace

Image clear_ruled_lines(const Image& image) {
  const InkLevels levels = ink_levels(image);
  if (!levels.found) return image;
  InkMask mask = ink_mask(image, levels);
  const std::uint32_t w = image.width;
  const std::uint32_t h = image.height;
  // The grey of a line's anti-aliased edge: not ink, but plainly darker than paper.
  const int shade = (levels.paper + levels.threshold) / 2;
  Image out = image;
  bool changed = false;

  // A ruled line seen along one axis: `along` counts the pixels of a row (or column), `across` the
  // rows (or columns); pixel(i, j) is the pixel at position i of row (or column) j.
  struct Axis {
    std::uint32_t along, across;
    bool rows;
  };
  const auto pixel = [&](const Axis& axis, std::uint32_t i, std::uint32_t j) {
    return axis.rows ? std::size_t{j} * w + i : std::size_t{i} * w + j;
  };
  struct Run {
    std::uint32_t line, first, end;
    std::uint32_t ink = 0;
  };
  // Clears a run and the rows beside it that the line's thickness and blur fill: those whose ink
  // covers most of the run, then on either side one row of its blurred edge (ink, but lighter
  // than solid ink, or shade) and one of shade. A character touching the line covers little of
  // it and keeps its solid ink.
  const int solid = (levels.dark + levels.threshold) / 2;
  enum class Part { line, edge, shade };
  const auto clear_run = [&](const Axis& axis, const Run& run) {
    const auto clear = [&](std::uint32_t j, Part part) {
      for (std::uint32_t i = run.first; i < run.end; ++i) {
        const std::size_t p = pixel(axis, i, j);
        const int grey = levels.grey[p];
        const bool cleared = part == Part::line   ? grey < shade
                             : part == Part::edge ? grey < shade && grey >= solid
                                                  : grey < shade && mask.ink[p] == 0;
        if (cleared) {
          paint_paper(out, p, levels.paper);
          mask.ink[p] = 0;
          changed = true;
        }
      }
    };
    const auto covered = [&](std::uint32_t j) {
      std::uint32_t ink = 0;
      for (std::uint32_t i = run.first; i < run.end; ++i) ink += mask.ink[pixel(axis, i, j)];
      return ink * 5 >= (run.end - run.first) * 3;
    };
    std::uint32_t first = run.line;
    while (first > 0 && covered(first - 1)) --first;
    std::uint32_t last = run.line;
    while (last + 1 < axis.across && covered(last + 1)) ++last;
    for (std::uint32_t j = first; j <= last; ++j) clear(j, Part::line);
    if (first > 0) clear(first - 1, Part::edge);
    if (first > 1) clear(first - 2, Part::shade);
    if (last + 1 < axis.across) clear(last + 1, Part::edge);
    if (last + 2 < axis.across) clear(last + 2, Part::shade);
  };
  // Scanner noise and blur leave holes of a pixel or two in a line; they do not end its run. The
  // gaps between small characters are as narrow, but they leave a run of their tops or feet
  // much less dense than a line: a run counts when ink fills 85 % of it.
  constexpr std::uint32_t kHole = 2;
  const auto longest_run = [&](const InkMask& ink, const Axis& axis, std::uint32_t j) {
    Run longest{j, 0, 0};
    for (std::uint32_t i = 0; i < axis.along;) {
      if (!ink.ink[pixel(axis, i, j)]) {
        ++i;
        continue;
      }
      Run run{j, i, i + 1, 1};
      for (std::uint32_t next = run.end; next < axis.along && next <= run.end + kHole; ++next) {
        if (ink.ink[pixel(axis, next, j)]) {
          run.end = next + 1;
          ++run.ink;
        }
      }
      const bool dense = run.ink * 20 >= (run.end - run.first) * 17;
      if (dense && run.end - run.first > longest.end - longest.first) longest = run;
      i = run.end;
    }
    return longest;
  };

  // Rows: a run of ink along 40 % of the width is longer than any character's stroke.
  const InkMask found = mask;
  const Axis rows{w, h, true};
  std::vector<Run> row_runs;
  for (std::uint32_t y = 0; y < h; ++y) {
    const Run run = longest_run(found, rows, y);
    if (run.end - run.first >= std::max<std::uint32_t>(3, w * 2 / 5)) row_runs.push_back(run);
  }
  for (const Run& run : row_runs) clear_run(rows, run);

  // Columns: a character's stem can be as tall as the crop, so a vertical run is a ruled line only
  // when it reaches beyond the text, above and below. The text's rows are what is left without
  // the long runs and without thin strokes that stand alone (a cell's side, also when it is short
  // beside a generous rectangle; a "1" too, which is harmless: the rest of the text spans its
  // rows). Runs are measured as found, so a row just cleared does not cut a column that crosses
  // it; everything else looks at what the rows left.
  const Axis columns{h, w, false};
  std::vector<Run> column_runs(w);
  for (std::uint32_t x = 0; x < w; ++x) column_runs[x] = longest_run(found, columns, x);
  const std::uint32_t long_run = std::max<std::uint32_t>(3, h * 2 / 5);
  const std::uint32_t stroke_run = std::max<std::uint32_t>(3, h / 8);
  const auto length = [](const Run& run) { return run.end - run.first; };
  const auto ink_rows_beside = [&](std::uint32_t x, const Run& run) {
    std::uint32_t rows_with_ink = 0;
    for (std::uint32_t y = run.first; y < run.end; ++y) {
      rows_with_ink += mask.at(x, y);
    }
    return rows_with_ink;
  };
  struct Group {
    std::uint32_t left, right;  // columns left .. right - 1
  };
  std::vector<Group> groups;
  std::vector<std::uint8_t> not_text(w, 0);
  for (std::uint32_t x = 0; x < w;) {
    if (length(column_runs[x]) < stroke_run) {
      ++x;
      continue;
    }
    // A line's columns run alike; a stem and the bar beside it do not.
    const Run& first = column_runs[x];
    const auto alike = [&](const Run& run) {
      return length(run) >= stroke_run && run.first <= first.first + kHole &&
             first.first <= run.first + kHole && run.end <= first.end + kHole &&
             first.end <= run.end + kHole;
    };
    Group group{x, x + 1};
    while (group.right < w && alike(column_runs[group.right])) ++group.right;
    x = group.right;
    bool is_long = false;
    Run span{0, h, 0, 0};
    for (std::uint32_t c = group.left; c < group.right; ++c) {
      is_long = is_long || length(column_runs[c]) >= long_run;
      span.first = std::min(span.first, column_runs[c].first);
      span.end = std::max(span.end, column_runs[c].end);
    }
    // Alone: the columns two and three beyond each edge (past its blur) hold ink along at most a
    // quarter of the run.
    const std::uint32_t width = group.right - group.left;
    bool alone = width <= std::max<std::uint32_t>(2, h / 12);
    for (const std::uint32_t c :
         {group.left - 2, group.left - 3, group.right + 1, group.right + 2}) {
      if (!alone || c >= w) continue;  // a column before 0 wraps round to a large value
      alone = ink_rows_beside(c, span) * 4 <= length(span);
    }
    if (!is_long && !alone) continue;
    groups.push_back(group);
    for (std::uint32_t c = group.left > 0 ? group.left - 1 : 0; c < std::min(w, group.right + 1);
         ++c) {
      not_text[c] = 1;  // with its blurred edges
    }
  }
  if (!groups.empty()) {
    std::uint32_t top = h;
    std::uint32_t bottom = 0;
    bool text = false;
    for (std::uint32_t y = 0; y < h; ++y) {
      std::uint32_t count = 0;
      for (std::uint32_t x = 0; x < w; ++x) count += mask.at(x, y) && !not_text[x];
      if (count >= kMinimumInkPerRow) {
        top = std::min(top, y);
        bottom = y;
        text = true;
      }
    }
    // Round characters stop a pixel or two short of the stems beside them; a cell's side passes
    // the text by more, also when the text is a number and a label line under it.
    const std::uint32_t beyond = std::max<std::uint32_t>(3, text ? (bottom + 1 - top) / 24 : 0);
    for (const Group& group : groups) {
      for (std::uint32_t x = group.left; x < group.right; ++x) {
        const Run& run = column_runs[x];
        // Also just outside the text, as the rows left it: a stem that a hole's width from a
        // cell's edge seemed to join it is not part of the line.
        const auto ink_near = [&](std::uint32_t y0, std::uint32_t y1) {
          return mask.at(x, y0) || mask.at(x, y1);
        };
        const bool ruled = text ? run.first + beyond <= top && run.end >= bottom + 1 + beyond &&
                                      ink_near(top - 1, top - 2) && ink_near(bottom + 1, bottom + 2)
                                : length(run) >= long_run;
        if (ruled) clear_run(columns, run);
      }
    }
  }
  return changed ? out : image;
}

std::vector<PixelBox> find_text_lines(const Image& image) {
  const InkLevels levels = ink_levels(image);
  if (!levels.found) return {};
  const InkMask mask = ink_mask(image, levels);
  const std::uint32_t w = image.width;
  const std::uint32_t h = image.height;
  const std::uint32_t per_row = std::min(kMinimumInkPerRow, w);

  struct Band {
    std::uint32_t first, end;
  };
  std::vector<Band> bands;
  for (std::uint32_t y = 0; y < h; ++y) {
    std::uint32_t count = 0;
    for (std::uint32_t x = 0; x < w; ++x) count += mask.at(x, y);
    if (count < per_row) continue;
    if (!bands.empty() && bands.back().end == y) {
      bands.back().end = y + 1;
    } else {
      bands.push_back({y, y + 1});
    }
  }
  std::uint32_t tallest = 0;
  for (const Band& b : bands) tallest = std::max(tallest, b.end - b.first);

  std::vector<PixelBox> lines;
  for (const Band& band : bands) {
    const std::uint32_t band_height = band.end - band.first;
    if (band_height * 4 < tallest || (band_height < 2 && tallest >= 2)) continue;
    // Columns of ink within the band; a lone speck far from the text does not widen the box.
    std::vector<std::uint32_t> column_ink(w, 0);
    for (std::uint32_t y = band.first; y < band.end; ++y) {
      for (std::uint32_t x = 0; x < w; ++x) column_ink[x] += mask.at(x, y);
    }
    constexpr std::uint32_t kMinimumPieceInk = 4;
    std::uint32_t left = w;
    std::uint32_t right = 0;
    for (std::uint32_t x = 0; x < w;) {
      if (column_ink[x] == 0) {
        ++x;
        continue;
      }
      // A piece: ink columns with gaps no wider than the band is high (a word space).
      std::uint32_t end = x;
      std::uint32_t last = x;
      std::uint32_t ink = 0;
      while (end < w && end <= last + band_height) {
        if (column_ink[end] > 0) {
          last = end;
          ink += column_ink[end];
        }
        ++end;
      }
      if (ink >= kMinimumPieceInk) {
        left = std::min(left, x);
        right = std::max(right, last);
      }
      x = last + 1;
    }
    if (left > right) continue;
    lines.push_back({left, band.first, right - left + 1, band_height});
  }
  return lines;
}

Image cut_out(const Image& image, const PixelBox& box) {
  if (box.x == 0 && box.y == 0 && box.width == image.width && box.height == image.height) {
    return image;
  }
  const std::size_t c = image.channels;
  Image out{box.width, box.height, image.channels,
            std::vector<std::uint8_t>(std::size_t{box.width} * box.height * c)};
  const std::size_t row_bytes = std::size_t{box.width} * c;
  for (std::uint32_t y = 0; y < box.height; ++y) {
    std::memcpy(&out.pixels[y * row_bytes],
                &image.pixels[((std::size_t{box.y} + y) * image.width + box.x) * c], row_bytes);
  }
  return out;
}

namespace {

constexpr std::size_t kMaxLines = 3;

// The `count` tallest of `lines` (the earlier first among equals), in their own order.
template <typename T, typename Height>
void keep_tallest(std::vector<T>& lines, std::size_t count, Height height) {
  if (lines.size() <= count) return;
  std::vector<std::size_t> order(lines.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::ranges::stable_sort(
      order, [&](std::size_t a, std::size_t b) { return height(lines[a]) > height(lines[b]); });
  order.resize(count);
  std::ranges::sort(order);
  std::vector<T> kept;
  for (const std::size_t i : order) kept.push_back(std::move(lines[i]));
  lines = std::move(kept);
}

// `passes` is how often a line's own piece is looked at again: a cell's sides, short beside a
// generous rectangle, run along the whole of the piece that holds the line and are only found
// as ruled there.
std::vector<Image> line_images(const Image& image, int passes) {
  Image cleared = clear_ruled_lines(image);
  std::vector<PixelBox> lines = find_text_lines(cleared);
  if (lines.empty()) return {std::move(cleared)};
  keep_tallest(lines, kMaxLines, [](const PixelBox& line) { return line.height; });

  constexpr std::uint32_t kMaxAspect = 80;
  const std::uint32_t w = cleared.width;
  const std::uint32_t h = cleared.height;
  std::vector<Image> out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const PixelBox& line = lines[i];
    const std::uint32_t margin = std::max<std::uint32_t>(2, (line.height + 2) / 4);
    // Halfway to the neighbouring lines at most, so a line carries none of another's ink.
    const std::uint32_t upper =
        i == 0 ? 0 : (lines[i - 1].y + lines[i - 1].height + line.y + 1) / 2;
    const std::uint32_t lower =
        i + 1 == lines.size() ? h : (line.y + line.height + lines[i + 1].y) / 2;
    std::uint32_t top = std::max(upper, line.y > margin ? line.y - margin : 0);
    std::uint32_t bottom = std::min(lower, line.y + line.height + margin);
    const std::uint32_t left = line.x > margin ? line.x - margin : 0;
    const std::uint32_t right = std::min(w, line.x + line.width + margin);
    const std::uint32_t width = right - left;
    const std::uint32_t wanted = (width + kMaxAspect - 1) / kMaxAspect;
    if (bottom - top < wanted) {
      const std::uint32_t grow = wanted - (bottom - top);
      top = top > grow / 2 ? top - grow / 2 : 0;
      bottom = std::min(h, top + wanted);
      top = bottom > wanted ? bottom - wanted : 0;
    }
    Image piece = cut_out(cleared, {left, top, width, bottom - top});
    if (passes > 1 && clear_ruled_lines(piece) != piece) {
      for (Image& inner : line_images(piece, passes - 1)) out.push_back(std::move(inner));
    } else {
      out.push_back(std::move(piece));
    }
  }
  keep_tallest(out, kMaxLines, [](const Image& line) { return line.height; });
  return out;
}

}  // namespace

std::vector<Image> text_line_images(const Image& image) {
  return line_images(image, 2);
}

std::vector<Image> lines_to_read(const Image& image) {
  std::vector<Image> lines = text_line_images(image);
  std::ranges::stable_sort(lines,
                           [](const Image& a, const Image& b) { return a.height > b.height; });
  return lines;
}

Recognition choose_line_reading(std::span<const Recognition> readings, const ReadingFits& fits) {
  const Recognition* best = nullptr;
  bool best_fits = false;
  for (const Recognition& reading : readings) {
    const bool reading_fits = fits && !reading.text.empty() && fits(reading.text);
    if (!best || (reading_fits && !best_fits) ||
        (reading_fits == best_fits && reading.confidence > best->confidence)) {
      best = &reading;
      best_fits = reading_fits;
    }
  }
  return best ? *best : Recognition{};
}

}  // namespace mervane::ocr
