#pragma once
// The simulated room's active-talker view: what the SDK hands the kit with roomDidActiveTalkerView.
// It draws the remote participants as a gallery of tiles, or in the leader layout one large
// talker above a strip of the others. Each tile shows a moving synthetic picture (or the initials
// when the camera is off), the name and a mark when the microphone is muted.
#include <memory>
#include <string>
#include <vector>

#include "ui/core/View.h"

namespace kiv::sim {

struct Tile {
  std::string clientId;
  std::string name;
  bool audioMuted = false;
  bool videoMuted = false;
  friend bool operator==(const Tile&, const Tile&) = default;
};

class TalkerView : public ui::View {
 public:
  enum class Layout { gallery, leader };

  static std::shared_ptr<TalkerView> create();

  void setTiles(std::vector<Tile> tiles);
  const std::vector<Tile>& tiles() const { return tiles_; }
  void setLayout(Layout layout) { layout_ = layout; }
  Layout layout() const { return layout_; }
  // The participant shown large in the leader layout; the first tile when unknown.
  void setLeader(std::string clientId) { leader_ = std::move(clientId); }
  const std::string& leader() const { return leader_; }

  // Where each tile of tiles() is drawn within `size`, in the same order.
  std::vector<ui::Rect> tileFrames(ui::Size size) const;

  bool drawsContent() const override { return true; }
  void drawContent(cairo_t* cr, const ui::Rect& bounds, double time) const override;
  std::string className() const override { return "TalkerView"; }

 private:
  size_t leaderIndex() const;
  std::vector<Tile> tiles_;
  Layout layout_ = Layout::gallery;
  std::string leader_;
};

}  // namespace kiv::sim
