#pragma once
// What the participant list panel reports to the call view.
#include <string>

namespace kiv {

class KivParticipantViewDelegate {
 public:
  virtual ~KivParticipantViewDelegate() = default;
  virtual void closeParticipantList() {}
  // `isMuted`: the row's audio (video) button is in its selected, muted state.
  virtual void switchParticipantAudio(const std::string& clientId, bool isMuted) { (void)clientId, (void)isMuted; }
  virtual void switchParticipantVideo(const std::string& clientId, bool isMuted) { (void)clientId, (void)isMuted; }
  virtual void disconnectParticipant(const std::string& clientId) { (void)clientId; }
  virtual void openPrivateChat(const std::string& clientId) { (void)clientId; }
};

}  // namespace kiv
