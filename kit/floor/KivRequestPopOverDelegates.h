#pragma once
// What the floor-request panel reports to the call view.
#include <string>

namespace kiv {

class KivRequestPopOverDelegates {
 public:
  virtual ~KivRequestPopOverDelegates() = default;
  virtual void closeRequestPopOver() {}
  virtual void acceptRequest(const std::string& clientId) { (void)clientId; }
  virtual void denyRequest(const std::string& clientId) { (void)clientId; }
  virtual void releaseRequest(const std::string& clientId) { (void)clientId; }
};

}  // namespace kiv
