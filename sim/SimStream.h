#pragma once
// A stream of the simulated conference: the local user's (returned by the join) or a scripted
// participant's (announced with roomDidAddedStream). The local stream's operations go to the
// conference as the local user's; a remote stream's own-media operations do nothing.
#include <memory>
#include <string>

#include "kit/core/sdk/KivStream.h"

namespace kiv::sim {

class Conference;
class LocalPreview;

class SimStream final : public KivStream {
 public:
  SimStream(std::weak_ptr<Conference> conference, std::string streamId, std::string ownerId, bool local);

  void setDelegate(std::weak_ptr<KivStreamDelegate> delegate) override { delegate_ = std::move(delegate); }
  void attachRenderer(const std::shared_ptr<KivPlayerView>& view) override;
  void muteSelfAudio(bool mute) override;
  void muteSelfVideo(bool mute) override;
  void switchCamera() override;
  std::string streamId() const override { return streamId_; }

  const std::string& ownerId() const { return ownerId_; }
  std::shared_ptr<KivStreamDelegate> delegate() const { return delegate_.lock(); }
  // Keeps the attached preview's picture in step with the local video state.
  void setVideoMuted(bool muted);
  void setOwnerName(const std::string& name);

 private:
  std::weak_ptr<Conference> conference_;
  std::string streamId_;
  std::string ownerId_;
  bool local_;
  bool backCamera_ = false;
  bool videoMuted_ = false;
  std::string ownerName_;
  std::weak_ptr<KivStreamDelegate> delegate_;
  std::weak_ptr<LocalPreview> preview_;
};

}  // namespace kiv::sim
