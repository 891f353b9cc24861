#pragma once
// Stream-level callbacks of the conferencing SDK. A stream holds its delegate weakly and
// delivers on the main thread; default bodies are empty. The stream argument may be null.
#include <memory>

#include "kit/core/sdk/KivPayload.h"

namespace kiv {

class KivStream;

class KivStreamDelegate {
 public:
  virtual ~KivStreamDelegate() = default;

  // A moderator turned this stream's video off or on.
  virtual void streamDidHardVideoMute(const std::shared_ptr<KivStream>& /*stream*/, const KivPayload& /*data*/) {}
  virtual void streamDidHardVideoUnMute(const std::shared_ptr<KivStream>& /*stream*/, const KivPayload& /*data*/) {}

  // Another participant's media changed. The first element of `data` is a dictionary whose
  // "user" entry is that participant's dictionary with its current "audioMuted"/"videoMuted".
  virtual void streamDidRemoteStreamVideoMute(const std::shared_ptr<KivStream>& /*stream*/, const KivPayload& /*data*/) {}
  virtual void streamDidRemoteStreamVideoUnMute(const std::shared_ptr<KivStream>& /*stream*/, const KivPayload& /*data*/) {}
  virtual void streamDidRemoteStreamAudioMute(const std::shared_ptr<KivStream>& /*stream*/, const KivPayload& /*data*/) {}
  virtual void streamDidRemoteStreamAudioUnMute(const std::shared_ptr<KivStream>& /*stream*/, const KivPayload& /*data*/) {}
};

}  // namespace kiv
