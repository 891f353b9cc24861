#pragma once
// The simulated local camera renderer (the player view initLocalView makes). It draws a
// synthetic camera picture: a person from the front camera, a landscape from the back camera,
// a dark "camera off" picture while the local video is muted.
#include <memory>
#include <string>

#include "kit/core/sdk/KivPlayerView.h"

namespace kiv::sim {

class LocalPreview : public KivPlayerView {
 public:
  enum class Camera { front, back };

  static std::shared_ptr<LocalPreview> create(const ui::Rect& frame);

  Camera camera() const { return camera_; }
  void setCamera(Camera camera) { camera_ = camera; }
  bool isVideoMuted() const { return videoMuted_; }
  void setVideoMuted(bool muted) { videoMuted_ = muted; }
  // Whose picture it is (the local user's name, for the "camera off" initials).
  void setOwnerName(std::string name) { ownerName_ = std::move(name); }
  // Whether a stream renders here; a preview nobody attached draws black.
  bool isAttached() const { return attached_; }
  void setAttached(bool attached) { attached_ = attached; }

  bool drawsContent() const override { return true; }
  void drawContent(cairo_t* cr, const ui::Rect& bounds, double time) const override;
  std::string className() const override { return "LocalPreview"; }

 private:
  Camera camera_ = Camera::front;
  bool videoMuted_ = false;
  bool attached_ = false;
  std::string ownerName_ = "Me";
};

}  // namespace kiv::sim
