#pragma once
// The Janus room's active-talker view, handed to the kit with roomDidActiveTalkerView: one
// player view (FrameView) per remote participant, with its video, name and a muted-microphone
// mark, as a gallery or, in the leader layout, one large tile above a strip. Until video flows (or
// with the camera off) a tile shows the participant's initials.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "janus/FrameView.h"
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

  void setTiles(std::vector<Tile> tiles);
  const std::vector<Tile>& tiles() const { return tiles_; }
  void setLayout(Layout layout) {
    layout_ = layout;
    setNeedsLayout();
  }
  Layout layout() const { return layout_; }
  void setLeader(std::string clientId) {
    leader_ = std::move(clientId);
    setNeedsLayout();
  }
  const std::string& leader() const { return leader_; }
  // The player view of a participant's tile (null for one without a tile).
  std::shared_ptr<FrameView> viewOf(const std::string& clientId) const;
  // The tile's rectangle in this view's coordinates (empty for one without a tile).
  ui::Rect tileRect(const std::string& clientId) const;

  void layoutSubviews() override;
  std::string className() const override { return "TalkerView"; }

 private:
  std::vector<Tile> tiles_;
  std::map<std::string, std::shared_ptr<FrameView>> views_;
  Layout layout_ = Layout::gallery;
  std::string leader_;
};

}  // namespace kiv::janus
