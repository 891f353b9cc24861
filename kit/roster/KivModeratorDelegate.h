#pragma once
// What a moderator row (the row a moderator viewer sees) reports to its panel. Each call passes
// the row record's client id; the audio and video calls add the touched button's selected
// (muted) state.
#include <string>

namespace kiv {

class KivModeratorDelegate {
 public:
  virtual ~KivModeratorDelegate() = default;
  virtual void audioButtonTapped(const std::string& clientId, bool isSelected) = 0;
  virtual void videoButtonTapped(const std::string& clientId, bool isSelected) = 0;
  virtual void chatButtonTapped(const std::string& clientId) = 0;
  virtual void disconnectButtonTapped(const std::string& clientId) = 0;
};

}  // namespace kiv
