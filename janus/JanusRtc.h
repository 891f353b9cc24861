#pragma once
// The Janus backend's SDK entry object. Each join starts a new Call (a second join closes the
// first one without telling the kit) and returns its local stream at once.
#include <memory>

#include "janus/JanusOptions.h"
#include "kit/core/sdk/KivRtc.h"

namespace kiv::janus {

class Call;
class NetLoop;

class JanusRtc final : public KivRtc {
 public:
  explicit JanusRtc(JanusOptions options = {});
  ~JanusRtc() override;

  std::shared_ptr<KivStream> joinRoom(const std::string& token, std::weak_ptr<KivRoomDelegate> delegate,
                                      const nlohmann::json& publishStreamInfo, const nlohmann::json& roomInfo,
                                      const KivPayload& advanceOptions) override;

  // The call of the last join (null before the first).
  std::shared_ptr<Call> call() const { return call_; }

 private:
  JanusOptions options_;
  std::shared_ptr<NetLoop> loop_;
  std::shared_ptr<Call> call_;
};

}  // namespace kiv::janus
