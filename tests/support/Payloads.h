#pragma once
// Builders for the payloads the conferencing SDK delivers, so that kit tests stay short.
// Callbacks whose payload is "an array whose first element is the dictionary" get it through
// first(...) or the event builders below, which already wrap.
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace kiv::testing {

using nlohmann::json;

// [dict]: the array form most callbacks carry.
json first(json dict);

// A participant dictionary as in the user list, the join/leave events and mute events' "user".
json participant(const std::string& clientId, const std::string& name, const std::string& role = "participant",
                 bool audioMuted = false, bool videoMuted = false);
// {"clientId", "name"}: an entry of "raisedHands"/"approvedHands" and a floor event's dictionary.
json hand(const std::string& clientId, const std::string& name);

// The roomDidConnect metadata: {"room": {"settings": {"mode"}}, "userList", "approvedHands",
// "raisedHands"}.
json connectMetadata(const std::string& mode, std::vector<json> userList, std::vector<json> approvedHands = {},
                     std::vector<json> raisedHands = {});

// roomUserDidJoined / roomUserDidDisconnected: [participant].
json userEvent(const json& participant);
// The four remote mute callbacks: [{"user": participant}].
json muteEvent(const json& participant);
// didAudioEvents / didVideoEvents: {"msg": "Audio Off"} (a dictionary, not wrapped).
json ownMedia(const std::string& msg);

// Floor callbacks to moderators and the participant concerned: [{"clientId", "name"}].
json floorEvent(const std::string& clientId, const std::string& name = "");
// Answers to requestFloor / cancelFloor / finishFloor: [{"msg": msg}].
json floorAnswer(const std::string& msg = "Success");
// didProcessFloorRequested: [{"request": {"params": {"action", "clientId"}}}].
json processedFloor(const std::string& action, const std::string& clientId);

// didhardMute / didhardUnMute: [{"result": result}].
json hardMuteAnswer(int result);
// roomDidEventError: [{"desc": desc}].
json eventError(const std::string& desc);
// roomDidMessageReceived: [{"sender", "message", "senderId", "broadcast"}].
json message(const std::string& sender, const std::string& text, const std::string& senderId, bool broadcast);

}  // namespace kiv::testing
