/*
 * Collects captioned frames and paints them into a grid on a single Cairo surface. The constructor
 * clamps the options once, so render() can divide by the column count and add up sizes without
 * checking them again. render() works in two passes over the cells: the first finds each row's
 * height and so the sheet's size, the second draws with the same scale function, which keeps both
 * in step. Nothing is cached, so every render() or writePng() call draws the whole sheet anew.
 */
#include "ui/render/ContactSheet.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "ui/controls/Font.h"
#include "ui/controls/TextLayout.h"
#include "ui/core/Log.h"

namespace ui::render {

namespace {

// The inner max avoids a division by zero for an empty surface, the outer min stops enlargement.
// In a 240 pixel cell a frame 960 wide gets 0.25, while one 100 wide stays at 1.
double scaleFor(const Surface& frame, double cellWidth) {
  return std::min(1.0, cellWidth / std::max(1, frame.width()));
}

}  // namespace

ContactSheet::ContactSheet() : ContactSheet(Options{}) {}

ContactSheet::ContactSheet(Options options) : options_(std::move(options)) {
  // render() casts columns to size_t, where a negative count would become huge and a zero would
  // end as a divisor.
  options_.columns = std::max(1, options_.columns);
  options_.cellWidth = std::max(1.0, options_.cellWidth);
  options_.padding = std::max(0.0, options_.padding);
  options_.captionHeight = std::max(0.0, options_.captionHeight);
  options_.captionSize = std::max(1.0, options_.captionSize);
}

bool ContactSheet::add(const Surface& frame, std::string caption) {
  if (!frame) {
    log::debug("contact sheet: empty frame \"{}\" skipped", caption);
    return false;
  }
  // Copying a Surface shares its pixels, so drawing into the frame after this call also shows in
  // the sheet. Pass frame.clone() to keep a snapshot.
  cells_.push_back({frame, std::move(caption)});
  return true;
}

bool ContactSheet::addPng(const std::string& path, std::string caption) {
  Surface frame = readPng(path);
  if (!frame) return false;
  return add(frame, std::move(caption));
}

Surface ContactSheet::render() const {
  if (cells_.empty()) return {};
  const Options& o = options_;
  // Fewer frames than columns narrow the sheet instead of leaving blank cells. The row count
  // rounds up: 5 frames in 4 columns give (5 + 3) / 4 = 2 rows.
  const size_t columns = std::min(cells_.size(), static_cast<size_t>(o.columns));
  const size_t rows = (cells_.size() + columns - 1) / columns;

  TextStyle titleStyle{Font::boldSystemFont(o.captionSize * 1.5), 1, LineBreakMode::byTruncatingTail,
                       TextAlignment::left};
  TextStyle captionStyle{Font::systemFont(o.captionSize), 2, LineBreakMode::byTruncatingTail, TextAlignment::center};

  // One padding on the left plus one after each column: 4 columns of 240 with padding 16 give 16 +
  // 4 * 256 = 1040.
  const double width = o.padding + columns * (o.cellWidth + o.padding);
  // Includes the gap below the heading, which is why the draw call subtracts one padding again. A
  // caption size of 12 gives ceil(28.8) + 16 = 45.
  const double titleHeight = o.title ? std::ceil(o.captionSize * 1.5 * 1.6) + o.padding : 0;

  std::vector<double> rowHeights(rows, 0);
  for (size_t i = 0; i < cells_.size(); ++i) {
    const Surface& f = cells_[i].frame;
    rowHeights[i / columns] = std::max(rowHeights[i / columns], std::ceil(f.height() * scaleFor(f, o.cellWidth)));
  }
  double height = o.padding + titleHeight;
  for (double h : rowHeights) height += h + o.captionHeight + o.padding;

  Surface sheet = Surface::create(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height)));
  if (!sheet) return {};
  cairo_t* cr = cairo_create(sheet.get());
  cairo_set_source_rgba(cr, o.background.r, o.background.g, o.background.b, o.background.a);
  cairo_paint(cr);

  if (o.title) {
    TextLayout::draw(cr, *o.title, titleStyle, o.captionColor,
                     {o.padding, o.padding, width - 2 * o.padding, titleHeight - o.padding});
  }

  double y = o.padding + titleHeight;
  for (size_t row = 0; row < rows; ++row) {
    for (size_t column = 0; column < columns; ++column) {
      const size_t index = row * columns + column;
      if (index >= cells_.size()) break;
      const Cell& cell = cells_[index];
      const double x = o.padding + column * (o.cellWidth + o.padding);
      const double s = scaleFor(cell.frame, o.cellWidth);
      const double w = cell.frame.width() * s, h = cell.frame.height() * s;
      // Centres a frame narrower than its cell: one 100 wide in a 240 cell starts 70 pixels in.
      const double left = x + (o.cellWidth - w) / 2;

      // A thin frame line so white screens stand out from the sheet.
      cairo_rectangle(cr, left - 0.5, y - 0.5, w + 1, h + 1);
      cairo_set_source_rgba(cr, 0, 0, 0, 0.25);
      // The path runs half a pixel outside the picture, so a one pixel line lies around it and is
      // not painted over by the picture.
      cairo_set_line_width(cr, 1);
      cairo_stroke(cr);

      // Clip and scale both accumulate in the context, so they must be undone before the caption
      // and the next cell are drawn.
      cairo_save(cr);
      cairo_rectangle(cr, left, y, w, h);
      cairo_clip(cr);
      cairo_translate(cr, left, y);
      cairo_scale(cr, s, s);
      cairo_set_source_surface(cr, cell.frame.get(), 0, 0);
      // The filter belongs to the current source pattern, so it has to be set after the source
      // surface is chosen.
      cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
      cairo_paint(cr);
      cairo_restore(cr);

      // Captions start below the row's tallest frame, not below their own, so they line up across
      // the row.
      if (!cell.caption.empty() && o.captionHeight > 0) {
        TextLayout::draw(cr, cell.caption, captionStyle, o.captionColor,
                         {x, y + rowHeights[row] + 2, o.cellWidth, o.captionHeight - 2});
      }
    }
    y += rowHeights[row] + o.captionHeight + o.padding;
  }
  cairo_destroy(cr);
  cairo_surface_flush(sheet.get());
  return sheet;
}

// With no frames render() returns an empty surface, and the write then reports false.
bool ContactSheet::writePng(const std::string& path) const { return render::writePng(render(), path); }

}  // namespace ui::render
