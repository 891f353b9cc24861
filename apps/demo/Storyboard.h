#pragma once
// kiv-demo's storyboard: the run's frames on one contact sheet, each under its number and caption.
// The frames of a long run (every 50 ms of a two-minute call) do not fit on one picture (Cairo
// draws at most 32767 pixels a side, and the sheet would take gigabytes), so the sheet keeps an
// evenly spaced selection of at most kMaxFrames: every frame while they fit, then every second,
// fourth, ... frame, and the last frame always; the title then says which frames it shows.
#include <optional>
#include <string>
#include <vector>

#include "ui/render/Renderer.h"

namespace kiv::demo {

class Storyboard {
 public:
  static constexpr size_t kMaxFrames = 72;
  static constexpr int kColumns = 6;
  static constexpr double kCellWidth = 240;  // pixels of a frame on the sheet

  explicit Storyboard(std::string title);

  // The run's next frame (at any scale) and its caption. Only a small copy of a frame that is
  // kept is held.
  void add(const ui::render::Surface& frame, std::string caption);

  size_t framesAdded() const { return added_; }
  // The frames the sheet shows, by their order of adding (0 = the first).
  std::vector<size_t> shownFrames() const;
  bool empty() const { return added_ == 0; }

  // The sheet; an empty surface when no frame was added.
  ui::render::Surface render() const;

 private:
  struct Entry {
    size_t index = 0;
    ui::render::Surface picture;  // at most kCellWidth wide
    std::string caption;
  };
  std::string title_;
  size_t added_ = 0;
  size_t stride_ = 1;  // a frame is kept when its index is a multiple
  std::vector<Entry> kept_;
  std::optional<Entry> latest_;  // the last frame added, full size, unless it is kept
};

}  // namespace kiv::demo
