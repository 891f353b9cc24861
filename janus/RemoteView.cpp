/*
 * Keeps one FrameView per participant and places them as a grid or as a large leader above a
 * strip. setTiles() matches views to tiles by clientId, so those who stay keep their view, and
 * asks for a layout. layoutSubviews() then sets the frames that tileRect() reads back.
 */
#include "janus/RemoteView.h"

#include <algorithm>

namespace kiv::janus {

std::shared_ptr<RemoteView> RemoteView::create() {
  auto view = std::make_shared<RemoteView>();
  view->setBackgroundColor(ui::Color::rgba(0.08, 0.09, 0.11));
  return view;
}

void RemoteView::setTiles(std::vector<Tile> tiles) {
  tiles_ = std::move(tiles);
  for (auto it = views_.begin(); it != views_.end();) {
    const bool kept = std::any_of(tiles_.begin(), tiles_.end(), [&](const Tile& t) { return t.clientId == it->first; });
    if (kept) {
      ++it;
      continue;
    }
    it->second->removeFromSuperview();
    it = views_.erase(it);
  }
  for (const auto& t : tiles_) {
    // operator[] inserts a null view for a new clientId, which is filled in just below.
    auto& view = views_[t.clientId];
    if (!view) {
      view = FrameView::create();
      view->setCaption(true);
      addSubview(view);
    }
    view->setName(t.name);
    view->setAudioMuted(t.audioMuted);
    if (t.videoMuted) view->clear();
  }
  setNeedsLayout();
}

std::shared_ptr<FrameView> RemoteView::viewOf(const std::string& clientId) const {
  auto it = views_.find(clientId);
  return it == views_.end() ? nullptr : it->second;
}

// Gives the frame of the last layout, so it lags behind setTiles() until layoutSubviews() has run.
ui::Rect RemoteView::tileRect(const std::string& clientId) const {
  auto view = viewOf(clientId);
  return view ? view->frame() : ui::Rect();
}

void RemoteView::layoutSubviews() {
  const ui::Rect b(0, 0, bounds().width(), bounds().height());
  auto place = [&](const Tile& t, const ui::Rect& r) {
    if (auto view = viewOf(t.clientId)) view->setFrame(ui::Rect(r.x() + 2, r.y() + 2, r.width() - 4, r.height() - 4));
  };
  if (tiles_.empty()) return;
  if (layout_ == Layout::leader && tiles_.size() > 1) {
    auto lead = std::find_if(tiles_.begin(), tiles_.end(), [&](const Tile& t) { return t.clientId == leader_; });
    // A leader without a tile is replaced by the first tile.
    if (lead == tiles_.end()) lead = tiles_.begin();
    // With five tiles in 1000 by 500 the strip is 100 high: the leader gets 1000 by 400, the other
    // four 250 by 100 each.
    const double strip = b.height() / 5;
    place(*lead, ui::Rect(b.x(), b.y(), b.width(), b.height() - strip));
    const double w = b.width() / static_cast<double>(tiles_.size() - 1);
    double x = b.x();
    for (auto it = tiles_.begin(); it != tiles_.end(); ++it) {
      if (it == lead) continue;
      place(*it, ui::Rect(x, b.y() + b.height() - strip, w, strip));
      x += w;
    }
    return;
  }
  // The grid that shows the most of a 16:9 picture in each tile.
  const int n = static_cast<int>(tiles_.size());
  int cols = 1;
  double best = -1;
  for (int c = 1; c <= n; ++c) {
    const int r = (n + c - 1) / c;
    const double w = b.width() / c, h = b.height() / r;
    // Five tiles in 1600 by 900 show 160000 in two columns (800 by 300 each) and the same in
    // three; the 1e-9 margin keeps such a tie on fewer columns.
    const double shown = std::min(w, h * 16 / 9) * std::min(h, w * 9 / 16);
    if (shown > best + 1e-9) {
      best = shown;
      cols = c;
    }
  }
  const int rows = (n + cols - 1) / cols;
  const double w = b.width() / cols, h = b.height() / rows;
  for (int i = 0; i < n; ++i)
    place(tiles_[static_cast<size_t>(i)], ui::Rect(b.x() + (i % cols) * w, b.y() + (i / cols) * h, w, h));
}

}  // namespace kiv::janus
