/*
 * Turns the kit's room operations into calls on Call. Operations go through withCall, which runs
 * them only while the call is alive; the four getters lock the call themselves because they need a
 * fallback value when it is gone. Paired operations share one Call method and differ by an
 * argument: hardMute and hardUnMute both reach hardMuteRoom, and the three floor decisions reach
 * decideFloor. No state is kept here besides the weak reference.
 */
#include "janus/JanusRoom.h"

#include "janus/Call.h"
#include "janus/JanusStream.h"

namespace kiv::janus {

template <class F>
void JanusRoom::withCall(F fn) const {
  // The locked pointer holds the call until fn returns, so an operation such as disconnect cannot
  // have the Call destroyed under it if the other owners let go meanwhile.
  if (auto call = call_.lock()) fn(*call);
}

void JanusRoom::publish(const std::shared_ptr<KivStream>& stream) {
  // A stream that is not a JanusStream casts to null, and the call receives that null; subscribe
  // does the same.
  withCall([&](Call& c) { c.publish(std::dynamic_pointer_cast<JanusStream>(stream)); });
}

void JanusRoom::subscribe(const std::shared_ptr<KivStream>& stream) {
  withCall([&](Call& c) { c.subscribe(std::dynamic_pointer_cast<JanusStream>(stream)); });
}

std::optional<std::string> JanusRoom::userRole() const {
  auto call = call_.lock();
  // nullopt means the call is gone; a living call gives a value even while its role is still an
  // empty string.
  return call ? std::optional<std::string>(call->role()) : std::nullopt;
}

std::optional<std::string> JanusRoom::clientId() const {
  auto call = call_.lock();
  return call ? std::optional<std::string>(call->localId()) : std::nullopt;
}

std::vector<std::string> JanusRoom::getDevices() const {
  auto call = call_.lock();
  return call ? call->devices() : std::vector<std::string>{};
}

std::string JanusRoom::getSelectedDevice() const {
  auto call = call_.lock();
  return call ? call->selectedDevice() : std::string{};
}

void JanusRoom::switchMediaDevice(const std::string& name) { withCall([&](Call& c) { c.switchMediaDevice(name); }); }
void JanusRoom::adjustLayout() { withCall([&](Call& c) { c.adjustLayout(); }); }
void JanusRoom::disconnect() { withCall([&](Call& c) { c.disconnect(); }); }
void JanusRoom::switchATView(const std::string& layout) { withCall([&](Call& c) { c.switchLayout(layout); }); }
void JanusRoom::dropUser(const std::vector<std::string>& ids) { withCall([&](Call& c) { c.dropUsers(ids); }); }
void JanusRoom::hardMute() { withCall([&](Call& c) { c.hardMuteRoom(true); }); }
void JanusRoom::hardUnMute() { withCall([&](Call& c) { c.hardMuteRoom(false); }); }
void JanusRoom::hardMuteUserAudio(const std::string& id) {
  // The flag is the wanted state: true mutes, false unmutes.
  withCall([&](Call& c) { c.hardMuteUser(id, Call::Media::audio, true); });
}
void JanusRoom::hardUnmuteUserAudio(const std::string& id) {
  withCall([&](Call& c) { c.hardMuteUser(id, Call::Media::audio, false); });
}
void JanusRoom::hardMuteUserVideo(const std::string& id) {
  withCall([&](Call& c) { c.hardMuteUser(id, Call::Media::video, true); });
}
void JanusRoom::hardUnmuteUserVideo(const std::string& id) {
  withCall([&](Call& c) { c.hardMuteUser(id, Call::Media::video, false); });
}
void JanusRoom::startRecord() { withCall([&](Call& c) { c.record(true); }); }
void JanusRoom::stopRecord() { withCall([&](Call& c) { c.record(false); }); }
void JanusRoom::requestFloor() { withCall([&](Call& c) { c.requestFloor(); }); }
void JanusRoom::cancelFloor() { withCall([&](Call& c) { c.cancelFloor(); }); }
void JanusRoom::finishFloor() { withCall([&](Call& c) { c.finishFloor(); }); }
void JanusRoom::grantFloor(const std::string& id) {
  withCall([&](Call& c) { c.decideFloor(id, Call::FloorDecision::grant); });
}
void JanusRoom::denyFloor(const std::string& id) {
  withCall([&](Call& c) { c.decideFloor(id, Call::FloorDecision::deny); });
}
void JanusRoom::releaseFloor(const std::string& id) {
  withCall([&](Call& c) { c.decideFloor(id, Call::FloorDecision::release); });
}
void JanusRoom::sendMessage(const std::string& text, bool isBroadCast,
                            const std::optional<std::vector<std::string>>& recipientIDs) {
  // A missing recipient list and an empty one look the same to the call.
  withCall([&](Call& c) { c.sendMessage(text, isBroadCast, recipientIDs.value_or(std::vector<std::string>{})); });
}

}  // namespace kiv::janus
