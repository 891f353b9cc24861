/*
 * Lays out the tiles as rectangles and paints one participant into each. The layout is computed
 * afresh on each draw from the tiles, the layout mode, the leader and the view's size, so the
 * setters just store values. tileFrames works from a zero origin and drawContent shifts its result
 * to the view's bounds; both index frames by position in tiles_.
 */
#include "sim/TalkerView.h"

#include <algorithm>
#include <cmath>

#include "sim/Picture.h"

namespace kiv::sim {

std::shared_ptr<TalkerView> TalkerView::create() {
  auto view = std::make_shared<TalkerView>();
  view->setBackgroundColor(ui::Color::rgba(0.08, 0.08, 0.1));
  return view;
}

void TalkerView::setTiles(std::vector<Tile> tiles) { tiles_ = std::move(tiles); }

// An unmatched or unset leader_ gives 0, which is a valid index only while tiles_ is not empty;
// tileFrames checks that first.
size_t TalkerView::leaderIndex() const {
  auto it = std::find_if(tiles_.begin(), tiles_.end(), [&](const Tile& t) { return t.clientId == leader_; });
  return it == tiles_.end() ? 0 : static_cast<size_t>(it - tiles_.begin());
}

std::vector<ui::Rect> TalkerView::tileFrames(ui::Size size) const {
  std::vector<ui::Rect> frames(tiles_.size());
  // Still one zero rectangle per tile, so callers can index the result by tile.
  if (tiles_.empty() || size.width <= 0 || size.height <= 0) return frames;
  const double gap = 4;
  if (layout_ == Layout::leader) {
    size_t lead = leaderIndex();
    size_t others = tiles_.size() - 1;
    // The strip takes 22% of the height, at most 120. With three tiles in 400x600 it is 120 high,
    // the leader gets 600 - 120 - 4 = 476, and each of the others gets min(198, 156) = 156 wide. A
    // lone tile has no strip and no gap.
    double stripHeight = others ? std::min(size.height * 0.22, 120.0) : 0;
    frames[lead] = {0, 0, size.width, size.height - stripHeight - (others ? gap : 0)};
    double w = others ? (size.width - gap * (others - 1)) / others : 0;
    w = std::min(w, stripHeight * 1.3);
    // Counts strip places apart from i, so skipping the leader leaves no hole in the row.
    size_t k = 0;
    for (size_t i = 0; i < tiles_.size(); ++i) {
      if (i == lead) continue;
      frames[i] = {k * (w + gap), size.height - stripHeight, w, stripHeight};
      ++k;
    }
    return frames;
  }
  // Gallery: the most nearly square grid for the count and the view's shape.
  size_t n = tiles_.size();
  size_t bestCols = 1;
  double bestArea = 0;
  // Tries each column count and keeps the largest usable picture; a tie keeps fewer columns. Three
  // tiles in 400x300 give a side of about 130 with one column, 197 with two and 131 with three, so
  // two columns win.
  for (size_t cols = 1; cols <= n; ++cols) {
    size_t rows = (n + cols - 1) / cols;
    double w = (size.width - gap * (cols - 1)) / cols, h = (size.height - gap * (rows - 1)) / rows;
    double side = std::min(w, h * 4 / 3);  // tiles keep a 4:3 picture at least
    if (side * side > bestArea) {
      bestArea = side * side;
      bestCols = cols;
    }
  }
  size_t rows = (n + bestCols - 1) / bestCols;
  double w = (size.width - gap * (bestCols - 1)) / bestCols, h = (size.height - gap * (rows - 1)) / rows;
  for (size_t i = 0; i < n; ++i) frames[i] = {(i % bestCols) * (w + gap), (i / bestCols) * (h + gap), w, h};
  return frames;
}

void TalkerView::drawContent(cairo_t* cr, const ui::Rect& bounds, double time) const {
  if (tiles_.empty()) {
    drawText(cr, "Waiting for others to join", bounds.x() + 16, bounds.midY(), 15);
    return;
  }
  auto frames = tileFrames(bounds.size);
  for (size_t i = 0; i < tiles_.size(); ++i) {
    const Tile& tile = tiles_[i];
    ui::Rect r = frames[i].offset(bounds.x(), bounds.y());
    // Taken from the id and not the name, so renaming a participant leaves the seed as it was.
    uint32_t seed = stableSeed(tile.clientId);
    if (tile.videoMuted)
      drawCameraOff(cr, r, tile.name, seed);
    else
      drawPersonPicture(cr, r, time, seed);
    double label = std::clamp(r.height() * 0.09, 9.0, 16.0);
    drawText(cr, tile.name, r.x() + 6, r.maxY() - 6, label, true);
    if (tile.audioMuted) drawMutedMicrophone(cr, r.maxX() - label * 2 - 4, r.y() + 4, label * 2);
  }
}

}  // namespace kiv::sim
