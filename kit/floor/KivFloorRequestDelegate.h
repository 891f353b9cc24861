#pragma once
// What a floor-request row reports to its panel: a touch on one of its buttons, with the client
// id of the row's request.
#include <string>

namespace kiv {

class KivFloorRequestDelegate {
 public:
  virtual ~KivFloorRequestDelegate() = default;
  virtual void floorRequestAccepted(const std::string& clientID) = 0;
  virtual void floorRequestDenied(const std::string& clientID) = 0;
  virtual void floorRequestReleased(const std::string& clientID) = 0;
};

}  // namespace kiv
