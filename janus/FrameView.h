#pragma once
// The Janus backend's player view: it paints the latest decoded picture of one stream, scaled to
// fill the view and cropped to keep its aspect (as a phone's video view does). With no picture
// (before the first, or with the camera off) it shows the owner's initials. A caption with the
// name and a muted-microphone mark is drawn over the picture's top left when asked for.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "janus/FrameSlot.h"
#include "kit/core/sdk/KivPlayerView.h"

namespace kiv::janus {

class FrameView : public KivPlayerView {
 public:
  static std::shared_ptr<FrameView> create();

  // Main thread. The view keeps the frame (and through it the decoded buffer) until the next.
  void show(std::shared_ptr<VideoFrame> frame);
  // Back to the initials (the camera went off, or the stream ended).
  void clear();
  const std::shared_ptr<VideoFrame>& picture() const { return frame_; }
  std::uint64_t framesShown() const { return shown_; }

  void setName(std::string name) { name_ = std::move(name); }
  const std::string& name() const { return name_; }
  void setCaption(bool caption) { caption_ = caption; }
  void setAudioMuted(bool muted) { audioMuted_ = muted; }
  // An active talker's tile is framed in green.
  void setSpeaking(bool speaking) { speaking_ = speaking; }
  bool isSpeaking() const { return speaking_; }

  bool drawsContent() const override { return true; }
  void drawContent(cairo_t* cr, const ui::Rect& bounds, double time) const override;
  // Changes with the picture shown (its number), the initials, the caption and the green frame:
  // the tile is drawn again when a new picture comes, not on every frame of the display.
  std::optional<std::uint64_t> contentVersion(double time) const override;

 private:
  std::shared_ptr<VideoFrame> frame_;
  std::uint64_t shown_ = 0;
  std::string name_;
  bool caption_ = false;
  bool audioMuted_ = false;
  bool speaking_ = false;
};

// The first letter of each word of `name`, whole UTF-8 sequences, at most 8 bytes.
std::string initialsOf(const std::string& name);
// Draws `text` centred in a box `width` wide at (x, y) in DejaVu Sans of `size` pixels.
void drawCentredText(cairo_t* cr, const std::string& text, double x, double y, double width, double size);

}  // namespace kiv::janus
