/*
 * Passes the local user's mute and camera requests to the call, and ignores them on a remote
 * stream or once the call is gone.
 */
#include "janus/JanusStream.h"

#include "janus/Call.h"
#include "kit/core/sdk/KivPlayerView.h"

namespace kiv::janus {

JanusStream::JanusStream(std::weak_ptr<Call> call, std::string streamId, std::string ownerId, bool local)
    : call_(std::move(call)), streamId_(std::move(streamId)), ownerId_(std::move(ownerId)), local_(local) {}

void JanusStream::attachRenderer(const std::shared_ptr<KivPlayerView>& view) {
  // Kept weakly, so the stream does not keep the view alive; null leaves the previous renderer in
  // place.
  if (view) renderer_ = view;
}

void JanusStream::muteSelfAudio(bool mute) {
  auto call = call_.lock();
  if (local_ && call) call->muteSelf(Call::Media::audio, mute);
}

void JanusStream::muteSelfVideo(bool mute) {
  auto call = call_.lock();
  if (local_ && call) call->muteSelf(Call::Media::video, mute);
}

void JanusStream::switchCamera() {
  auto call = call_.lock();
  if (local_ && call) call->switchCamera();
}

}  // namespace kiv::janus
