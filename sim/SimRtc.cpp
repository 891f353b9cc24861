/*
 * Holds at most one conference at a time: a join closes the current one, builds another from the
 * stored options and returns that one's local stream.
 */
#include "sim/SimRtc.h"

#include "sim/Conference.h"
#include "sim/SimStream.h"

namespace kiv::sim {

SimRtc::~SimRtc() {
  // Null until the first join, so an unused object has nothing to close.
  if (conference_) conference_->close();
}

std::shared_ptr<KivStream> SimRtc::joinRoom(const std::string& token, std::weak_ptr<KivRoomDelegate> delegate,
                                            const nlohmann::json& publishStreamInfo, const nlohmann::json&,
                                            const KivPayload&) {
  if (conference_) conference_->close();
  conference_ = Conference::create(options_);
  conference_->join(token, std::move(delegate), publishStreamInfo);
  return conference_->localStream();
}

}  // namespace kiv::sim
