/*
 * Passes the kit's room calls on to the simulated conference, acting as the local user. The room
 * holds the conference only weakly: each call locks it first, and once it is gone commands do
 * nothing and queries give an empty answer. No room state is kept here, so roles, devices, mutes
 * and the floor are decided by the conference, and related calls such as mute and unmute share one
 * conference method with a flag or an enum.
 */
#include "sim/SimRoom.h"

#include "sim/Conference.h"
#include "sim/SimStream.h"

namespace kiv::sim {
namespace {

// Runs fn with the conference and the local user's id, or skips it when the conference has gone.
// The locked pointer lives until fn returns, so the conference cannot be destroyed in the middle
// of a call.
template <class F>
void withConference(const std::weak_ptr<Conference>& weak, F fn) {
  if (auto conference = weak.lock()) fn(*conference, conference->localId());
}

}  // namespace

void SimRoom::publish(const std::shared_ptr<KivStream>& stream) {
  withConference(conference_, [&](Conference& c, const std::string& me) {
    // The cast gives null for a null stream or one that is not a SimStream, and that null is what
    // the conference receives.
    c.publish(me, std::dynamic_pointer_cast<SimStream>(stream));
  });
}

void SimRoom::subscribe(const std::shared_ptr<KivStream>& stream) {
  withConference(conference_, [&](Conference& c, const std::string& me) {
    c.subscribe(me, std::dynamic_pointer_cast<SimStream>(stream));
  });
}

std::optional<std::string> SimRoom::userRole() const {
  auto c = conference_.lock();
  // Two things can be missing, the conference or the local user's party in it, and both end as no
  // role. The lock in c keeps the party's owner alive while the role is copied out.
  const auto* me = c ? c->party(c->localId()) : nullptr;
  return me ? std::optional<std::string>(me->role) : std::nullopt;
}

// Needs only the conference, so it can give an id while userRole has none.
std::optional<std::string> SimRoom::clientId() const {
  auto c = conference_.lock();
  return c ? std::optional<std::string>(c->localId()) : std::nullopt;
}

std::vector<std::string> SimRoom::getDevices() const {
  // An empty list may also mean that the conference has gone.
  auto c = conference_.lock();
  return c ? c->devices() : std::vector<std::string>{};
}

std::string SimRoom::getSelectedDevice() const {
  auto c = conference_.lock();
  return c ? c->selectedDevice() : std::string{};
}

void SimRoom::switchMediaDevice(const std::string& name) {
  withConference(conference_, [&](Conference& c, const std::string& me) { c.switchMediaDevice(me, name); });
}

void SimRoom::adjustLayout() {
  // The one command that does not say who asks.
  withConference(conference_, [&](Conference& c, const std::string&) { c.adjustLayout(); });
}

void SimRoom::disconnect() {
  withConference(conference_, [&](Conference& c, const std::string& me) { c.disconnect(me); });
}

void SimRoom::switchATView(const std::string& layout) {
  withConference(conference_, [&](Conference& c, const std::string& me) { c.switchLayout(me, layout); });
}

void SimRoom::dropUser(const std::vector<std::string>& clientIds) {
  withConference(conference_, [&](Conference& c, const std::string& me) { c.dropUsers(me, clientIds); });
}

// Applies to the whole room, with true to mute and false to lift it; the methods for a single user
// below pass an id and a medium as well.
void SimRoom::hardMute() {
  withConference(conference_, [&](Conference& c, const std::string& me) { c.hardMuteRoom(me, true); });
}

void SimRoom::hardUnMute() {
  withConference(conference_, [&](Conference& c, const std::string& me) { c.hardMuteRoom(me, false); });
}

void SimRoom::hardMuteUserAudio(const std::string& id) {
  withConference(conference_, [&](Conference& c, const std::string& me) { c.hardMuteUser(me, id, Media::audio, true); });
}

void SimRoom::hardUnmuteUserAudio(const std::string& id) {
  withConference(conference_, [&](Conference& c, const std::string& me) { c.hardMuteUser(me, id, Media::audio, false); });
}

void SimRoom::hardMuteUserVideo(const std::string& id) {
  withConference(conference_, [&](Conference& c, const std::string& me) { c.hardMuteUser(me, id, Media::video, true); });
}

void SimRoom::hardUnmuteUserVideo(const std::string& id) {
  withConference(conference_, [&](Conference& c, const std::string& me) { c.hardMuteUser(me, id, Media::video, false); });
}

void SimRoom::startRecord() {
  withConference(conference_, [&](Conference& c, const std::string& me) { c.record(me, true); });
}

void SimRoom::stopRecord() {
  withConference(conference_, [&](Conference& c, const std::string& me) { c.record(me, false); });
}

// The three calls without an id concern the local user's own request or turn. Those with an id
// carry a decision about someone else's and go through decideFloor.
void SimRoom::requestFloor() {
  withConference(conference_, [&](Conference& c, const std::string& me) { c.requestFloor(me); });
}

void SimRoom::cancelFloor() {
  withConference(conference_, [&](Conference& c, const std::string& me) { c.cancelFloor(me); });
}

void SimRoom::finishFloor() {
  withConference(conference_, [&](Conference& c, const std::string& me) { c.finishFloor(me); });
}

void SimRoom::grantFloor(const std::string& id) {
  withConference(conference_,
                 [&](Conference& c, const std::string& me) { c.decideFloor(me, id, Conference::FloorDecision::grant); });
}

void SimRoom::denyFloor(const std::string& id) {
  withConference(conference_,
                 [&](Conference& c, const std::string& me) { c.decideFloor(me, id, Conference::FloorDecision::deny); });
}

void SimRoom::releaseFloor(const std::string& id) {
  withConference(conference_,
                 [&](Conference& c, const std::string& me) { c.decideFloor(me, id, Conference::FloorDecision::release); });
}

void SimRoom::sendMessage(const std::string& text, bool isBroadCast,
                          const std::optional<std::vector<std::string>>& recipientIDs) {
  withConference(conference_, [&](Conference& c, const std::string& me) {
    // No recipient list and an empty one look the same to the conference, which gets an empty
    // vector for both.
    c.sendMessage(me, text, isBroadCast, recipientIDs.value_or(std::vector<std::string>{}));
  });
}

}  // namespace kiv::sim
