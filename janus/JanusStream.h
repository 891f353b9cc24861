#pragma once
// A stream of a Janus room: the local user's (returned by the join) or a remote participant's
// (announced with roomDidAddedStream). The local stream's operations are the local user's;
// a remote stream's own-media operations do nothing.
#include <memory>
#include <string>

#include "kit/core/sdk/KivStream.h"

namespace kiv::janus {

class Call;

class JanusStream final : public KivStream {
 public:
  JanusStream(std::weak_ptr<Call> call, std::string streamId, std::string ownerId, bool local);

  void setDelegate(std::weak_ptr<KivStreamDelegate> delegate) override { delegate_ = std::move(delegate); }
  void attachRenderer(const std::shared_ptr<KivPlayerView>& view) override;
  void muteSelfAudio(bool mute) override;
  void muteSelfVideo(bool mute) override;
  void switchCamera() override;
  std::string streamId() const override { return streamId_; }

  const std::string& ownerId() const { return ownerId_; }
  bool isLocal() const { return local_; }
  std::shared_ptr<KivStreamDelegate> delegate() const { return delegate_.lock(); }
  void setVideoMuted(bool muted) { videoMuted_ = muted; }
  void setOwnerName(const std::string& name) { ownerName_ = name; }
  const std::string& ownerName() const { return ownerName_; }
  std::shared_ptr<KivPlayerView> renderer() const { return renderer_.lock(); }

 private:
  std::weak_ptr<Call> call_;
  std::string streamId_;
  std::string ownerId_;
  bool local_;
  bool videoMuted_ = false;
  std::string ownerName_;
  std::weak_ptr<KivStreamDelegate> delegate_;
  std::weak_ptr<KivPlayerView> renderer_;
};

}  // namespace kiv::janus
