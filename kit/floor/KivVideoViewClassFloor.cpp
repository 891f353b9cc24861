// The call view's floor control in lecture rooms: the local participant's own floor status and
// the top bar's raise-hand button, the moderator's list of raised hands with its count badge,
// the floor-request panel's opening and closing, and the SDK's floor callbacks that move both.
#include <algorithm>

#include "kit/chrome/KivToastView.h"
#include "kit/chrome/KivTopOptionView.h"
#include "kit/common/KivListIndex.h"
#include "kit/common/KivPanelTransition.h"
#include "kit/core/KivVideoViewClass.h"
#include "kit/core/sdk/KivPayloadReader.h"
#include "kit/core/sdk/KivRoom.h"
#include "kit/floor/KivrequestPopOverView.h"
#include "kit/settings/KivRequestModel.h"
#include "kit/settings/KivResources.h"
#include "kit/settings/KivSetting.h"
#include "ui/core/Log.h"
#include "ui/core/MainQueue.h"

namespace kiv {

struct KivFloorIndex : KivListIndex<KivRequestModel, &KivRequestModel::clientID> {};
struct KivFloorRows : KivrequestPopOverView::List {};

namespace {

using nlohmann::json;
using Request = std::shared_ptr<KivRequestModel>;

// The text under `key` of a floor callback's dictionary; none when missing or malformed (the
// event is then ignored).
std::optional<std::string> textOf(const json& dictionary, const char* key, const char* callback) {
  auto value = payload::text(dictionary, key, callback);
  if (!value) ui::log::debug("{}: no \"{}\" text, ignored", callback, key);
  return value;
}

// The client id under `key`; none when missing or not a text (the event is then ignored).
std::optional<std::string> idOf(const json& dictionary, const char* key, const char* callback) {
  auto id = payload::clientId(dictionary, key, callback);
  if (!id.value && !id.malformed) ui::log::debug("{}: no \"{}\", ignored", callback, key);
  return id.value;
}

// The "clientId" of a floor callback's dictionary.
std::optional<std::string> clientIdOf(const KivPayload& data, const char* callback) {
  const json* dict = payload::firstDictionary(data, callback);
  return dict ? idOf(*dict, "clientId", callback) : std::nullopt;
}

// The "msg" of an answer to the participant's own request, cancel or finish.
std::optional<std::string> answerOf(const KivPayload& data, const char* callback) {
  const json* dict = payload::firstDictionary(data, callback);
  return dict ? textOf(*dict, "msg", callback) : std::nullopt;
}

Request makeRequest(std::string clientId, std::string name, const char* status) {
  auto request = KivRequestModel::create();
  request->clientID = std::move(clientId);
  request->name = std::move(name);
  request->status = status;
  return request;
}


// The moderator's side of a callback that ends or grants one request: the list, then an
// existing panel.
void applyToRequest(KivVideoViewClass& view, const std::string& clientId, const std::string& word) {
  view.updateRequest(clientId, word);
  if (view.kivReqPopOver) view.kivReqPopOver->refreshRequest(clientId, word);
}

KivFloorIndex& indexIn(std::shared_ptr<KivFloorIndex>& slot) {
  if (!slot) slot = std::make_shared<KivFloorIndex>();
  return *slot;
}

KivFloorRows& rowsIn(std::shared_ptr<KivFloorRows>& slot) {
  if (!slot) slot = std::make_shared<KivFloorRows>();
  return *slot;
}

}  // namespace

// --- The moderator's request list ---

void KivVideoViewClass::refreshRequestBadge() {
  if (!topOption || !topOption->nameLabel) return;
  topOption->nameLabel->setText(std::to_string(floorRequestList.size()));
  // Not placed yet: the bar's first layout will put "0" on it, and the count is written back.
  requestBadgeAwaitsLayout_ = topOption->nameLabel->superview() != topOption;
}

void KivVideoViewClass::parseTheRequestList(const nlohmann::json& list, bool isApproved) {
  if (!list.is_array()) {
    ui::log::debug("request list: not an array, nothing read");
    return;
  }
  const char* status = isApproved ? "accepted" : "not accepted";
  for (const auto& entry : list) {
    // An entry that cannot be answered or shown (no client id, no name) is left out.
    if (!entry.is_object()) {
      ui::log::debug("request list: an entry that is not a dictionary, skipped");
      continue;
    }
    auto clientId = idOf(entry, "clientId", "request list");
    auto name = textOf(entry, "name", "request list");
    if (!clientId || !name) continue;
    floorRequestList.push_back(makeRequest(std::move(*clientId), std::move(*name), status));
    rowsIn(floorRows_).push_back(floorRequestList.back());
  }
  indexIn(floorIndex_).appended(floorRequestList);
  if (topOption && !floorRequestList.empty()) {
    ui::asyncAfter(0.5, ui::weakly(self(), [](KivVideoViewClass& view) { view.refreshRequestBadge(); }));
  }
}

void KivVideoViewClass::getRequestsList(const std::vector<std::shared_ptr<KivRequestModel>>& requests) {
  for (const auto& request : requests) {
    if (!request) continue;
    floorRequestList.push_back(request);
    rowsIn(floorRows_).push_back(request);
  }
  indexIn(floorIndex_).appended(floorRequestList);
  if (topOption && !floorRequestList.empty()) refreshRequestBadge();
}

void KivVideoViewClass::removeReqiestList(const std::string& clientId) {
  auto& index = indexIn(floorIndex_);
  std::vector<size_t> positions;
  index.all(floorRequestList, clientId, positions);
  for (auto at = positions.rbegin(); at != positions.rend(); ++at) {
    floorRequestList.erase(floorRequestList.begin() + static_cast<std::ptrdiff_t>(*at));
    index.erased(floorRequestList, *at);
    rowsIn(floorRows_).erase(*at);
  }
  if (topOption) refreshRequestBadge();
}

void KivVideoViewClass::updateRequest(const std::string& clientId, const std::string& status) {
  auto& index = indexIn(floorIndex_);
  if (auto at = index.first(floorRequestList, clientId)) {
    if (status == "approved") {
      floorRequestList[*at]->status = "accepted";
    } else {
      floorRequestList.erase(floorRequestList.begin() + static_cast<std::ptrdiff_t>(*at));
      index.erased(floorRequestList, *at);
      rowsIn(floorRows_).erase(*at);
    }
  }
  // Every update refreshes the badge, also one that matched no request.
  if (topOption) refreshRequestBadge();
}

void KivVideoViewClass::floorParticipantLeft(const std::string& clientId) {
  if (roomMode == "group") return;
  removeReqiestList(clientId);
  if (kivReqPopOver) kivReqPopOver->removeRequest(clientId);
}

// --- The participant's own floor ---

void KivVideoViewClass::changeStatusForRequestFloor(const std::string& status) {
  if (!topOption || !topOption->floorRequest) return;
  if (!KivSetting::shared().getPath()) return;
  const char* name = status == "noRequest" ? "raiseHand" : status == "accepted" ? "finishedRaise" : "cancelRaise";
  auto image = loadImage(name);
  if (!image) return;  // keep the image it has rather than none
  topOption->floorRequest->setImage(image, ui::ControlState::normal);
}

void KivVideoViewClass::didTapRequestFloor() {
  if (!room) return;
  // The status changes only when the SDK answers.
  if (currentFloorStatus == "noRequest") {
    room->requestFloor();
  } else if (currentFloorStatus == "accepted") {
    room->finishFloor();
  } else {
    room->cancelFloor();
  }
}

void KivVideoViewClass::didFloorRequested(const KivPayload& data) {
  auto msg = answerOf(data, "didFloorRequested");
  if (!msg) return;
  currentFloorStatus = *msg == "Success" ? "waitForApproval" : "noRequest";
  changeStatusForRequestFloor(*currentFloorStatus);
}

void KivVideoViewClass::didFloorCancelled(const KivPayload& data) {
  auto msg = answerOf(data, "didFloorCancelled");
  if (!msg) return;
  currentFloorStatus = *msg == "Success" ? "noRequest" : "waitForApproval";
  changeStatusForRequestFloor(*currentFloorStatus);
}

void KivVideoViewClass::didFloorFinished(const KivPayload& data) {
  auto msg = answerOf(data, "didFloorFinished");
  if (!msg || *msg != "Success") return;
  currentFloorStatus = "noRequest";
  changeStatusForRequestFloor(*currentFloorStatus);
}

// --- The request panel ---

void KivVideoViewClass::didTapRequestList(const std::shared_ptr<ui::Button>& /*sender*/) {
  if (floorRequestList.empty()) {
    KivToastView::show(self(), "No Request Found", 1.0);
    return;
  }
  // The copy is kept in step with the list by every change above; one of another length (which
  // those changes never leave) would be placed afresh.
  auto& rows = rowsIn(floorRows_);
  if (rows.size() != floorRequestList.size()) rows.assign(floorRequestList);
  // The panel closed before leaves its rows to this one.
  if (kivReqPopOver) spareRequestRows->keepRowsOf(kivReqPopOver->listView.get());
  auto panel = KivrequestPopOverView::create(rows, weakSelf());
  panel->spareRows = spareRequestRows;
  kivReqPopOver = panel;
  growCentredPanel(shared_from_this(), panel);
}

void KivVideoViewClass::closeRequestPopOver() { shrinkCentredPanel(shared_from_this(), kivReqPopOver); }

void KivVideoViewClass::acceptRequest(const std::string& clientId) {
  if (room) room->grantFloor(clientId);
}

void KivVideoViewClass::denyRequest(const std::string& clientId) {
  if (room) room->denyFloor(clientId);
}

void KivVideoViewClass::releaseRequest(const std::string& clientId) {
  if (room) room->releaseFloor(clientId);
}

// --- Moderator callbacks ---

void KivVideoViewClass::didFloorRequestReceived(const KivPayload& data) {
  const json* dict = payload::firstDictionary(data, "didFloorRequestReceived");
  if (!dict) return;
  auto clientId = idOf(*dict, "clientId", "didFloorRequestReceived");
  auto name = textOf(*dict, "name", "didFloorRequestReceived");
  if (!clientId || !name) return;
  auto request = makeRequest(std::move(*clientId), std::move(*name), "not accepted");
  getRequestsList({request});
  if (kivReqPopOver) kivReqPopOver->appendRequests({request});
}

void KivVideoViewClass::didFinishedFloorRequest(const KivPayload& data) {
  if (auto id = clientIdOf(data, "didFinishedFloorRequest")) applyToRequest(*this, *id, "finished");
}

void KivVideoViewClass::didCancelledFloorRequest(const KivPayload& data) {
  if (auto id = clientIdOf(data, "didCancelledFloorRequest")) applyToRequest(*this, *id, "cancel");
}

void KivVideoViewClass::didProcessFloorRequested(const KivPayload& data) {
  // The answer to this moderator's own grant, deny or release, followed only once a panel was
  // ever opened.
  if (!kivReqPopOver) return;
  const char* callback = "didProcessFloorRequested";
  const json* dict = payload::firstDictionary(data, callback);
  const json* request = dict ? payload::dictionary(*dict, "request", callback) : nullptr;
  const json* params = request ? payload::dictionary(*request, "params", callback) : nullptr;
  if (!params) {
    if (dict) ui::log::debug("{}: no \"params\" dictionary under \"request\", ignored", callback);
    return;
  }
  auto action = textOf(*params, "action", callback);
  auto id = idOf(*params, "clientId", callback);
  if (!action || !id) return;
  std::string word;
  if (*action == "grantFloor") {
    word = "approved";
  } else if (*action == "denyFloor") {
    word = "deny";
  } else if (*action == "releaseFloor") {
    word = "releaseFloor";
  } else {
    ui::log::debug("{}: unknown action \"{}\", ignored", callback, *action);
    return;
  }
  applyToRequest(*this, *id, word);
}

// --- Callbacks to both roles ---
// A moderator's list follows the request's client id; a participant's own status needs only
// the dictionary.

void KivVideoViewClass::didGrantedFloorRequest(const KivPayload& data) {
  const char* callback = "didGrantedFloorRequest";
  const json* dict = payload::firstDictionary(data, callback);
  if (!dict) return;
  if (getUserRole()) {
    if (auto id = idOf(*dict, "clientId", callback)) applyToRequest(*this, *id, "approved");
    return;
  }
  currentFloorStatus = "accepted";
  changeStatusForRequestFloor(*currentFloorStatus);
}

void KivVideoViewClass::didDeniedFloorRequest(const KivPayload& data) {
  const char* callback = "didDeniedFloorRequest";
  const json* dict = payload::firstDictionary(data, callback);
  if (!dict) return;
  if (getUserRole()) {
    if (auto id = idOf(*dict, "clientId", callback)) applyToRequest(*this, *id, "deny");
    return;
  }
  currentFloorStatus = "noRequest";
  changeStatusForRequestFloor(*currentFloorStatus);
}

void KivVideoViewClass::didReleasedFloorRequest(const KivPayload& data) {
  const char* callback = "didReleasedFloorRequest";
  const json* dict = payload::firstDictionary(data, callback);
  if (!dict) return;
  if (getUserRole()) {
    if (auto id = idOf(*dict, "clientId", callback)) applyToRequest(*this, *id, "release");
    return;
  }
  currentFloorStatus = "noRequest";
  changeStatusForRequestFloor(*currentFloorStatus);
}

}  // namespace kiv
