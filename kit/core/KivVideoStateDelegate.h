#pragma once
// The protocol a host adopts to learn how the call ends. The call view holds it weakly and skips
// the call when the host's delegate is gone.
#include <nlohmann/json.hpp>

#include <optional>

namespace kiv {

class KivVideoStateDelegate {
 public:
  virtual ~KivVideoStateDelegate() = default;
  // The room disconnected; `response` is the SDK's array, passed on unchanged.
  virtual void disconnectWithResponse(const std::optional<nlohmann::json>& response) = 0;
  // The room reported an error; `reason` is the SDK's array, passed on unchanged.
  virtual void connectErrorWithReason(const std::optional<nlohmann::json>& reason) = 0;
};

}  // namespace kiv
