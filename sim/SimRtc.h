#pragma once
// The simulated conference's SDK entry object. Each join starts a new Conference (a second join
// closes the first one silently) and returns its local stream at once.
#include <memory>

#include "kit/core/sdk/KivRtc.h"
#include "sim/SimOptions.h"

namespace kiv::sim {

class Conference;

class SimRtc final : public KivRtc {
 public:
  explicit SimRtc(SimOptions options = {}) : options_(std::move(options)) {}
  ~SimRtc() override;

  std::shared_ptr<KivStream> joinRoom(const std::string& token, std::weak_ptr<KivRoomDelegate> delegate,
                                      const nlohmann::json& publishStreamInfo, const nlohmann::json& roomInfo,
                                      const KivPayload& advanceOptions) override;

  // The conference of the last join (null before the first).
  std::shared_ptr<Conference> conference() const { return conference_; }

 private:
  SimOptions options_;
  std::shared_ptr<Conference> conference_;
};

}  // namespace kiv::sim
