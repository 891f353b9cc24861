#pragma once
// What the audio device picker reports.
#include <memory>

namespace kiv {

class KivAudioMediaModel;

class KivMediaDelegate {
 public:
  virtual ~KivMediaDelegate() = default;
  virtual void didCloseAudioMediaList() {}
  virtual void didSelectAudioMedia(const std::shared_ptr<KivAudioMediaModel>& media) { (void)media; }
};

}  // namespace kiv
