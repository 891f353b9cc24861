#pragma once
// What a participant row (the row a participant viewer sees) reports to its panel. Each call
// passes the row record's client id.
#include <string>

namespace kiv {

class KivParticipantDelegate {
 public:
  virtual ~KivParticipantDelegate() = default;
  virtual void chatButtonTapped(const std::string& clientId) = 0;
  virtual void disconnectButtonTapped(const std::string& clientId) = 0;
};

}  // namespace kiv
