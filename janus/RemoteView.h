#pragma once
// The Janus room's active-talker view, handed to the kit with roomDidActiveTalkerView: a tile per
// remote participant with its name and a muted-microphone mark, as a gallery or, in the leader
// layout, one large tile above a strip. The tiles show the participants' video once media flow;
// until then (or with the camera off) their initials.
#include <memory>
#include <string>
#include <vector>

#include "ui/core/View.h"

namespace kiv::janus {

class RemoteView : public ui::View {
 public:
  struct Tile {
    std::string clientId;
    std::string name;
    bool audioMuted = false;
    bool videoMuted = false;
    friend bool operator==(const Tile&, const Tile&) = default;
  };
  enum class Layout { gallery, leader };

  static std::shared_ptr<RemoteView> create();

  void setTiles(std::vector<Tile> tiles) { tiles_ = std::move(tiles); }
  const std::vector<Tile>& tiles() const { return tiles_; }
  void setLayout(Layout layout) { layout_ = layout; }
  Layout layout() const { return layout_; }
  void setLeader(std::string clientId) { leader_ = std::move(clientId); }

  bool drawsContent() const override { return true; }
  void drawContent(cairo_t* cr, const ui::Rect& bounds, double time) const override;
  std::string className() const override { return "TalkerView"; }

 private:
  std::vector<Tile> tiles_;
  Layout layout_ = Layout::gallery;
  std::string leader_;
};

}  // namespace kiv::janus
