/*
 * Turns calls on a stream into requests to its conference or changes to an attached preview.
 * Own-mute requests go out through conference_ under the owner's id, while camera side, muted
 * picture and owner name are kept here and pushed to the preview. Both links are weak, so a call
 * after either object is gone leaves that object out.
 */
#include "sim/SimStream.h"

#include "sim/Conference.h"
#include "sim/LocalPreview.h"
#include "ui/core/Log.h"

namespace kiv::sim {

SimStream::SimStream(std::weak_ptr<Conference> conference, std::string streamId, std::string ownerId, bool local)
    : conference_(std::move(conference)), streamId_(std::move(streamId)), ownerId_(std::move(ownerId)), local_(local) {}

void SimStream::attachRenderer(const std::shared_ptr<KivPlayerView>& view) {
  auto preview = std::dynamic_pointer_cast<LocalPreview>(view);
  if (!local_ || !preview) {
    ui::log::debug("sim: attachRenderer ignored (not the local stream or not a simulated preview)");
    return;
  }
  preview_ = preview;
  preview->setAttached(true);
  // Replays the state gathered before this preview was attached: a camera switched earlier shows
  // the back picture at once.
  preview->setCamera(backCamera_ ? LocalPreview::Camera::back : LocalPreview::Camera::front);
  preview->setVideoMuted(videoMuted_);
  if (!ownerName_.empty()) preview->setOwnerName(ownerName_);
}

void SimStream::muteSelfAudio(bool mute) {
  auto conference = conference_.lock();
  if (local_ && conference) conference->muteSelf(ownerId_, Media::audio, mute);
}

void SimStream::muteSelfVideo(bool mute) {
  auto conference = conference_.lock();
  if (local_ && conference) conference->muteSelf(ownerId_, Media::video, mute);
}

void SimStream::switchCamera() {
  if (!local_) return;
  // Flipped even with no preview, so a later attachRenderer starts on the right camera.
  backCamera_ = !backCamera_;
  if (auto preview = preview_.lock())
    preview->setCamera(backCamera_ ? LocalPreview::Camera::back : LocalPreview::Camera::front);
}

void SimStream::setVideoMuted(bool muted) {
  videoMuted_ = muted;
  if (auto preview = preview_.lock()) preview->setVideoMuted(muted);
}

void SimStream::setOwnerName(const std::string& name) {
  ownerName_ = name;
  if (auto preview = preview_.lock()) preview->setOwnerName(name);
}

}  // namespace kiv::sim
