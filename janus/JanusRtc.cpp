/*
 * Keeps at most one running call per entry object: a join closes the call before it, creates the
 * next on the shared loop and returns its local stream.
 */
#include "janus/JanusRtc.h"

#include "janus/Call.h"
#include "janus/JanusStream.h"
#include "janus/NetLoop.h"

namespace kiv::janus {

JanusRtc::JanusRtc(JanusOptions options) : options_(std::move(options)), loop_(NetLoop::acquire()) {}

JanusRtc::~JanusRtc() {
  // Letting go is not enough, because a holder of call() may keep the Call alive.
  if (call_) call_->close();
  call_.reset();
}

std::shared_ptr<KivStream> JanusRtc::joinRoom(const std::string& token, std::weak_ptr<KivRoomDelegate> delegate,
                                              const nlohmann::json& publishStreamInfo, const nlohmann::json&,
                                              const KivPayload&) {
  if (call_) call_->close();
  call_ = Call::create(loop_, options_);
  call_->join(token, std::move(delegate), publishStreamInfo);
  return call_->localStream();
}

}  // namespace kiv::janus
