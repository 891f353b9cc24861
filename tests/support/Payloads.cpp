/*
 * Composes SDK payloads from small pieces: participant() and hand() make bare dictionaries, and
 * the event builders send theirs through first() to gain the enclosing array. A dictionary that
 * already went through first() must not be passed to them, or it ends up wrapped twice.
 */
#include "tests/support/Payloads.h"

namespace kiv::testing {

// Calling json::array explicitly adds exactly one level, whatever the argument holds.
json first(json dict) { return json::array({std::move(dict)}); }

json participant(const std::string& clientId, const std::string& name, const std::string& role, bool audioMuted,
                 bool videoMuted) {
  return {{"clientId", clientId}, {"name", name}, {"role", role}, {"audioMuted", audioMuted}, {"videoMuted", videoMuted}};
}

json hand(const std::string& clientId, const std::string& name) { return {{"clientId", clientId}, {"name", name}}; }

json connectMetadata(const std::string& mode, std::vector<json> userList, std::vector<json> approvedHands,
                     std::vector<json> raisedHands) {
  // An empty vector converts to [], not null, so the three lists are present as arrays even when
  // nobody is in them.
  return {{"room", {{"settings", {{"mode", mode}}}}},
          {"userList", json(std::move(userList))},
          {"approvedHands", json(std::move(approvedHands))},
          {"raisedHands", json(std::move(raisedHands))}};
}

json userEvent(const json& participant) { return first(participant); }
json muteEvent(const json& participant) { return first({{"user", participant}}); }
// The double braces matter: a single pair would become the array ["msg", msg] instead of an
// object.
json ownMedia(const std::string& msg) { return {{"msg", msg}}; }

json floorEvent(const std::string& clientId, const std::string& name) { return first(hand(clientId, name)); }
json floorAnswer(const std::string& msg) { return first({{"msg", msg}}); }
json processedFloor(const std::string& action, const std::string& clientId) {
  return first({{"request", {{"params", {{"action", action}, {"clientId", clientId}}}}}});
}

json hardMuteAnswer(int result) { return first({{"result", result}}); }
json eventError(const std::string& desc) { return first({{"desc", desc}}); }
json message(const std::string& sender, const std::string& text, const std::string& senderId, bool broadcast) {
  return first({{"sender", sender}, {"message", text}, {"senderId", senderId}, {"broadcast", broadcast}});
}

}  // namespace kiv::testing
