#pragma once
// One audio output device offered by the audio device picker. A reference type compared by
// identity.
#include <memory>
#include <optional>
#include <string>

namespace kiv {

class KivAudioMediaModel {
 public:
  static std::shared_ptr<KivAudioMediaModel> create() {
    return std::shared_ptr<KivAudioMediaModel>(new KivAudioMediaModel());
  }
  KivAudioMediaModel(const KivAudioMediaModel&) = delete;
  KivAudioMediaModel& operator=(const KivAudioMediaModel&) = delete;

  std::optional<std::string> mediaName;  // as the SDK's device list names it
  bool isSelected = false;               // the device the SDK reports as selected

 private:
  KivAudioMediaModel() = default;
};

}  // namespace kiv
