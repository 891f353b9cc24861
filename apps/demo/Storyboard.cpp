/*
 * Thins a growing run of frames to an evenly spaced set and lays the survivors out on a contact
 * sheet. add() numbers each frame and either keeps a shrunken copy in kept_ or parks the frame in
 * latest_, which the next add() replaces or clears. render() and shownFrames() read kept_ first
 * and latest_ after it, so the numbers come out in ascending order.
 */
#include "apps/demo/Storyboard.h"

#include <algorithm>
#include <cmath>

#include "ui/render/ContactSheet.h"

namespace kiv::demo {
namespace {

// A copy of `frame` scaled down to the sheet's cell width (never enlarged).
ui::render::Surface shrink(const ui::render::Surface& frame) {
  if (!frame || frame.width() <= Storyboard::kCellWidth) return frame;
  // A frame of 480 x 301 gives s = 0.5 and a height of ceil(150.5) = 151.
  const double s = Storyboard::kCellWidth / frame.width();
  auto small = ui::render::Surface::create(static_cast<int>(Storyboard::kCellWidth),
                                           std::max(1, static_cast<int>(std::ceil(frame.height() * s))));
  if (!small) return {};
  cairo_t* cr = cairo_create(small.get());
  // The scale has to be set before the source: cairo places a source by the matrix in force when
  // it is set.
  cairo_scale(cr, s, s);
  cairo_set_source_surface(cr, frame.get(), 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(small.get());
  return small;
}

std::string ordinal(size_t n) {
  const size_t lastTwo = n % 100;
  // 11 to 13 are tested first: 112 ends in 12 and gets "th", while 32 gets "nd".
  const char* suffix = (lastTwo >= 11 && lastTwo <= 13) ? "th" : n % 10 == 1 ? "st" : n % 10 == 2 ? "nd" : n % 10 == 3 ? "rd" : "th";
  return std::to_string(n) + suffix;
}

}  // namespace

Storyboard::Storyboard(std::string title) : title_(std::move(title)) {}

void Storyboard::add(const ui::render::Surface& frame, std::string caption) {
  const size_t index = added_++;
  if (index % stride_ != 0) {
    latest_ = Entry{index, frame, std::move(caption)};
    return;
  }
  latest_.reset();
  Entry entry{index, shrink(frame), std::move(caption)};
  kept_.push_back(entry);
  // At stride 1 the 73rd frame has index 72: the stride becomes 2 and indices 0, 2, ... 72 stay,
  // 37 entries.
  while (kept_.size() > kMaxFrames) {
    stride_ *= 2;
    std::erase_if(kept_, [&](const Entry& e) { return e.index % stride_ != 0; });
  }
  if (kept_.back().index != index) latest_ = std::move(entry);  // thinned out, but it is the last so far
}

std::vector<size_t> Storyboard::shownFrames() const {
  std::vector<size_t> shown;
  for (const auto& e : kept_) shown.push_back(e.index);
  if (latest_) shown.push_back(latest_->index);
  return shown;
}

ui::render::Surface Storyboard::render() const {
  if (empty()) return {};
  std::string title = title_;
  if (stride_ > 1) title += "  (every " + ordinal(stride_) + " of " + std::to_string(added_) + " frames, and the last)";
  ui::render::ContactSheet sheet({.columns = kColumns, .cellWidth = kCellWidth, .title = title});
  for (const auto& e : kept_) sheet.add(e.picture, e.caption);
  // add() stores this frame unscaled, so a frame that the next one replaces costs no scaling.
  if (latest_) sheet.add(shrink(latest_->picture), latest_->caption);
  return sheet.render();
}

}  // namespace kiv::demo
