#pragma once
// The conferencing SDK's entry object: it joins a room. Each call view owns one, created by
// KivRtcFactory::create(). Implemented by the SDK backend.
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "kit/core/sdk/KivPayload.h"

namespace kiv {

class KivRoomDelegate;
class KivStream;

class KivRtc {
 public:
  virtual ~KivRtc() = default;

  // Starts joining the room that `token` names and returns the local stream at once, or null
  // when the backend publishes none. The room delegate is held weakly; everything about the room
  // (connection or error first) reaches it later on the main thread. `publishStreamInfo` and
  // `roomInfo` are the join dictionaries; `advanceOptions` is normally absent. Calling it a
  // second time on the same object joins again and replaces the first room. The token is a
  // secret: implementations never log it.
  virtual std::shared_ptr<KivStream> joinRoom(const std::string& token, std::weak_ptr<KivRoomDelegate> delegate,
                                              const nlohmann::json& publishStreamInfo, const nlohmann::json& roomInfo,
                                              const KivPayload& advanceOptions) = 0;
};

}  // namespace kiv
