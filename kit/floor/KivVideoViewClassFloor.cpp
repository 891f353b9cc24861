// Placeholder bodies; this concern's engineer replaces them.
#include "kit/core/KivVideoViewClass.h"

namespace kiv {

void KivVideoViewClass::parseTheRequestList(const nlohmann::json& /*list*/, bool /*isApproved*/) {}
void KivVideoViewClass::getRequestsList(const std::vector<std::shared_ptr<KivRequestModel>>& /*requests*/) {}
void KivVideoViewClass::removeReqiestList(const std::string& /*clientId*/) {}
void KivVideoViewClass::updateRequest(const std::string& /*clientId*/, const std::string& /*status*/) {}
void KivVideoViewClass::changeStatusForRequestFloor(const std::string& /*status*/) {}
void KivVideoViewClass::floorParticipantLeft(const std::string& /*clientId*/) {}
void KivVideoViewClass::didTapRequestList(const std::shared_ptr<ui::Button>& /*sender*/) {}
void KivVideoViewClass::didTapRequestFloor() {}
void KivVideoViewClass::closeRequestPopOver() {}
void KivVideoViewClass::acceptRequest(const std::string& /*clientId*/) {}
void KivVideoViewClass::denyRequest(const std::string& /*clientId*/) {}
void KivVideoViewClass::releaseRequest(const std::string& /*clientId*/) {}
void KivVideoViewClass::didFloorRequested(const KivPayload& /*data*/) {}
void KivVideoViewClass::didFloorCancelled(const KivPayload& /*data*/) {}
void KivVideoViewClass::didFloorFinished(const KivPayload& /*data*/) {}
void KivVideoViewClass::didFloorRequestReceived(const KivPayload& /*data*/) {}
void KivVideoViewClass::didCancelledFloorRequest(const KivPayload& /*data*/) {}
void KivVideoViewClass::didFinishedFloorRequest(const KivPayload& /*data*/) {}
void KivVideoViewClass::didProcessFloorRequested(const KivPayload& /*data*/) {}
void KivVideoViewClass::didGrantedFloorRequest(const KivPayload& /*data*/) {}
void KivVideoViewClass::didDeniedFloorRequest(const KivPayload& /*data*/) {}
void KivVideoViewClass::didReleasedFloorRequest(const KivPayload& /*data*/) {}

}  // namespace kiv
