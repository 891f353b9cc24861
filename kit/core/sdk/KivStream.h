#pragma once
// A media stream of the conferencing SDK: the local camera and microphone returned by the join,
// or a remote participant's stream announced by the room. Implemented by the SDK backend.
//
// All operations are main-thread calls and never block; their effects arrive later as
// callbacks (own mute changes as didAudioEvents/didVideoEvents on the room delegate).
#include <memory>
#include <string>

namespace kiv {

class KivPlayerView;
class KivStreamDelegate;

class KivStream {
 public:
  virtual ~KivStream() = default;

  // The delegate is held weakly; a second call replaces the first; an expired or empty pointer
  // stops stream callbacks.
  virtual void setDelegate(std::weak_ptr<KivStreamDelegate> delegate) = 0;
  // Renders this stream into `view` (a null view is ignored).
  virtual void attachRenderer(const std::shared_ptr<KivPlayerView>& view) = 0;
  // true mutes, false unmutes. Asking for the state already in force is still answered.
  virtual void muteSelfAudio(bool mute) = 0;
  virtual void muteSelfVideo(bool mute) = 0;
  // Toggles between the front and the back camera of a local stream.
  virtual void switchCamera() = 0;
  virtual std::string streamId() const = 0;
};

}  // namespace kiv
