#pragma once
// The one view a host creates to hold a video call. It joins the room through the conferencing
// SDK at creation, covers itself with a loader, and from then on is driven by the SDK's
// callbacks (it is the room and stream delegate) and by the user's taps on the chrome it builds
// (it is the delegate of the bars and of every panel).
//
// The class is declared here once; its member functions are defined by concern:
//   kit/core/KivVideoViewClass.cpp               entry and room join
//   kit/core/KivVideoViewClassRoomEvents.cpp     connection, errors, streams, own media, disconnect
//   kit/core/KivVideoViewClassLayout.cpp         preview, bars, show/hide, rotation, recording indicator
//   kit/core/KivVideoViewClassBottomActions.cpp  bottom-bar actions and audio devices
//   kit/roster/KivVideoViewClassRoster.cpp       roster bookkeeping and the participant panel
//   kit/floor/KivVideoViewClassFloor.cpp         floor requests
//   kit/menu/KivVideoViewClassMenu.cpp           moderator menu
//   kit/chat/KivVideoViewClassChat.cpp           chat routing and unread counts
//
// Main thread only. Every deferred step, animation completion, notification handler and
// control action the view schedules holds it weakly, so nothing touches a released view.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "kit/common/KivSpareRows.h"
#include "kit/chat/KivChatViewDelegate.h"
#include "kit/chrome/KivBottomOptionDelegate.h"
#include "kit/chrome/KivMediaDelegate.h"
#include "kit/chrome/KivTopOptionDelegate.h"
#include "kit/core/sdk/KivPayload.h"
#include "kit/core/sdk/KivRoomDelegate.h"
#include "kit/core/sdk/KivStreamDelegate.h"
#include "kit/floor/KivRequestPopOverDelegates.h"
#include "kit/menu/KivMenuViewDelegate.h"
#include "kit/roster/KivParticipantViewDelegate.h"
#include "kit/settings/KivChatKey.h"
#include "kit/settings/KivEnumerations.h"
#include "kit/settings/KivResources.h"  // (for an installed kit: where its images are)
#include "ui/core/NotificationCenter.h"
#include "ui/core/View.h"

namespace ui {
class GestureRecognizer;
class ImageView;
struct Notification;
}  // namespace ui

namespace kiv {

class KivAudioMediaListView;
class KivAudioMediaModel;
class KivBottomOptionView;
class KivChatModel;
class KivChatViewListView;
class KivLoaderView;
class KivMenuOptionObject;
class KivMenuView;
class KivParticipantListView;
class KivParticipantModelObject;
class KivPlayerView;
class KivRequestModel;
struct KivFloorIndex;
struct KivFloorRows;
class KivRoom;
struct KivRosterIndex;
class KivRosterRows;
class KivRtc;
class KivStream;
class KivTopOptionView;
class KivVideoStateDelegate;  // kit/core/KivVideoStateDelegate.h, the host's side
class KivrequestPopOverView;

class KivVideoViewClass : public ui::View,
                          public KivRoomDelegate,
                          public KivStreamDelegate,
                          public KivBottomOptionDelegate,
                          public KivTopOptionDelegate,
                          public KivParticipantViewDelegate,
                          public KivMenuViewDelegate,
                          public KivRequestPopOverDelegates,
                          public KivChatViewDelegate,
                          public KivMediaDelegate {
 public:
  // --- Entry (KivVideoViewClass.cpp) ---
  // The only supported constructor (also initWithToken:delegate:): initial values, the token and
  // the weak delegate are stored, the view starts with a zero frame and setupView runs (loader,
  // preview 0.1 s later, orientation observation, join). With no SDK backend installed the view
  // joins nothing and says so once in the log.
  static std::shared_ptr<KivVideoViewClass> create(const std::string& token,
                                                   const std::shared_ptr<KivVideoStateDelegate>& delegate);
  static std::shared_ptr<KivVideoViewClass> initWithToken(const std::string& token,
                                                          const std::shared_ptr<KivVideoStateDelegate>& delegate) {
    return create(token, delegate);
  }
  // A view restored from an archive: initial values only; it never joins a room and builds no
  // loader.
  static std::shared_ptr<KivVideoViewClass> createFromArchive();
  // Releases the members; leaves the room alone (it ends only through didRoomDisconnect). A view
  // released before the room disconnected hands back the device orientation notifications it
  // began, so the device stops generating them once nobody else asked.
  ~KivVideoViewClass() override;

  void setupView();
  nlohmann::json getLocalStreamInfo(bool isAudioMuted, bool isVideoMute, bool isAudioOnly) const;
  nlohmann::json getRoomInfo() const;
  bool getUserRole() const;

  // --- Stored properties, in declaration order ---
  std::optional<std::string> token;
  std::shared_ptr<KivLoaderView> loader;
  std::shared_ptr<KivBottomOptionView> bottomView;
  std::shared_ptr<KivRtc> kivrtc;
  std::shared_ptr<KivStream> localStream;
  std::shared_ptr<KivRoom> room;
  std::shared_ptr<KivPlayerView> localPlayer;
  std::optional<bool> isSpeaker = false;
  std::shared_ptr<ui::ImageView> recordingImage;
  std::shared_ptr<KivTopOptionView> topOption;
  std::weak_ptr<KivVideoStateDelegate> delegate;
  double topViewHeight = 40.0;
  bool isOptionShow = true;
  std::shared_ptr<KivParticipantListView> kivparticipantView;
  std::shared_ptr<KivMenuView> kivMenuView;
  // In arrival order. A double-ended sequence: rooms mostly lose their earliest arrivals first,
  // and a departure from the front must not move every later record.
  std::deque<std::shared_ptr<KivParticipantModelObject>> participantList;
  std::optional<std::string> roomMode = "group";
  std::optional<std::string> currentFloorStatus = "noRequest";
  std::shared_ptr<KivrequestPopOverView> kivReqPopOver;
  std::vector<std::shared_ptr<KivMenuOptionObject>> moreOptionList;
  std::shared_ptr<KivChatViewListView> kivChatView;
  // The conversation the chat panel shows (KivChatKey::participant(id) for a private chat).
  KivChatKey whichCharRoom = KivChatKey::none();
  int64_t messageCount = 0;
  std::shared_ptr<KivAudioMediaListView> kivAudioMediaView;
  // Rows that closed chat, participant and request panels left behind, for the next panel of the
  // kind to take up instead of building new ones (kit/common/KivSpareRows.h).
  const std::shared_ptr<KivSpareRows> spareChatRows = std::make_shared<KivSpareRows>();
  const std::shared_ptr<KivSpareRows> spareRosterRows = std::make_shared<KivSpareRows>();
  const std::shared_ptr<KivSpareRows> spareRequestRows = std::make_shared<KivSpareRows>();

  // Read access to the floor requests (kept private to the view, as the list's owner).
  const std::deque<std::shared_ptr<KivRequestModel>>& floorRequests() const { return floorRequestList; }

  // --- Room and stream events (KivVideoViewClassRoomEvents.cpp) ---
  void roomDidConnect(const std::shared_ptr<KivRoom>& room, const KivPayload& data) override;
  void roomDidError(const std::shared_ptr<KivRoom>& room, const KivPayload& data) override;
  void roomDidEventError(const std::shared_ptr<KivRoom>& room, const KivPayload& data) override;
  void roomDidAddedStream(const std::shared_ptr<KivRoom>& room, const std::shared_ptr<KivStream>& stream) override;
  void roomDidPublishStream(const std::shared_ptr<KivRoom>& room, const std::shared_ptr<KivStream>& stream) override;
  void roomDidSubscribeStream(const std::shared_ptr<KivRoom>& room, const std::shared_ptr<KivStream>& stream) override;
  void roomDidActiveTalkerList(const std::shared_ptr<KivRoom>& room, const KivPayload& data) override;
  void roomDidActiveTalkerView(const std::shared_ptr<KivRoom>& room, const std::shared_ptr<ui::View>& view) override;
  void roomDidScreenShareStarted(const std::shared_ptr<KivRoom>& room, const KivPayload& data) override;
  void roomDidScreenShareStopped(const std::shared_ptr<KivRoom>& room, const KivPayload& data) override;
  void roomDidSetTalkerCount(const std::shared_ptr<KivRoom>& room, const KivPayload& data) override;
  void roomDidCanvasStarted(const std::shared_ptr<KivRoom>& room, const KivPayload& data) override;
  void roomDidCanvasStopped(const std::shared_ptr<KivRoom>& room, const KivPayload& data) override;
  void didRoomDisconnect(const KivPayload& data) override;
  void didAudioEvents(const KivPayload& data) override;
  void didVideoEvents(const KivPayload& data) override;
  void streamDidHardVideoMute(const std::shared_ptr<KivStream>& stream, const KivPayload& data) override;
  void streamDidHardVideoUnMute(const std::shared_ptr<KivStream>& stream, const KivPayload& data) override;
  // The deferred half of the own-media events (0.1 s after the event).
  void applyOwnMediaEvent(bool isAudio, bool off);

  // --- Screen layout (KivVideoViewClassLayout.cpp) ---
  void createlocalPlayerView();
  void didChangePosition(ui::GestureRecognizer& sender);
  void tapToShowAndHide(ui::GestureRecognizer& sender);
  void deviceOrientationDidChange(const ui::Notification& notification);
  void updateLocalViewOrigin();
  void addBottomOption();
  void addTopOption();
  void recordingUi(bool on);
  void addConstrantForRecording();
  // The bar width rule shared by both bars: min(cap, 60 x n), cap = 390 above 410 points of
  // reference width, else the reference width - 20.
  static double optionBarWidth(double referenceWidth, size_t buttonCount);

  // --- Bottom-bar actions and audio devices (KivVideoViewClassBottomActions.cpp) ---
  void didTapMuteAudio(bool isSelected) override;
  void didTapMuteVideo(bool isSelected) override;
  void didTapSwitchCamera(bool isSelected) override;
  void didTapSwitchAudio() override;
  void didTapDisconnect(bool isSelected) override;
  void didTapGroupChat() override;
  void didCloseAudioMediaList() override;
  void didSelectAudioMedia(const std::shared_ptr<KivAudioMediaModel>& media) override;
  void didNotifyDeviceUpdate(const std::string& name) override;
  void openAudioMediaList();
  void removeAudioPOPover();

  // --- Roster (kit/roster/KivVideoViewClassRoster.cpp) ---
  void parseEarlyJoinParticipant(const nlohmann::json& userList);
  void updateParticipantList(const nlohmann::json& info);
  void roomUserDidJoined(const std::shared_ptr<KivRoom>& room, const KivPayload& data) override;
  void roomUserDidDisconnected(const std::shared_ptr<KivRoom>& room, const KivPayload& data) override;
  void streamDidRemoteStreamVideoMute(const std::shared_ptr<KivStream>& stream, const KivPayload& data) override;
  void streamDidRemoteStreamVideoUnMute(const std::shared_ptr<KivStream>& stream, const KivPayload& data) override;
  void streamDidRemoteStreamAudioMute(const std::shared_ptr<KivStream>& stream, const KivPayload& data) override;
  void streamDidRemoteStreamAudioUnMute(const std::shared_ptr<KivStream>& stream, const KivPayload& data) override;
  void didTapUserList() override;
  void closeParticipantList() override;
  void switchParticipantAudio(const std::string& clientId, bool isMuted) override;
  void switchParticipantVideo(const std::string& clientId, bool isMuted) override;
  void disconnectParticipant(const std::string& clientId) override;
  // The first record of participantList with that client id (exact text), or null; found
  // through a side index kept in step with the list, not by a scan.
  std::shared_ptr<KivParticipantModelObject> participantWithClientId(const std::string& clientId);
  // Posts a roster notification ("userConnected", "userDisconnected", "UserUpdate") with the
  // record. Observers run inside the post and the host's may change the roster there (join or
  // drop someone, edit participantList); once the outermost post returns, an open participant
  // panel that no longer matches the roster is rebuilt from it.
  void postRosterNotification(const std::string& name, const std::shared_ptr<KivParticipantModelObject>& record);

  // --- Floor control (kit/floor/KivVideoViewClassFloor.cpp) ---
  void parseTheRequestList(const nlohmann::json& list, bool isApproved);
  void getRequestsList(const std::vector<std::shared_ptr<KivRequestModel>>& requests);
  void removeReqiestList(const std::string& clientId);
  void updateRequest(const std::string& clientId, const std::string& status);
  void changeStatusForRequestFloor(const std::string& status);
  // A departure hands the client id here (after the roster update): outside "group" mode the
  // client's requests are dropped, from the list and from an existing panel.
  void floorParticipantLeft(const std::string& clientId);
  void didTapRequestList(const std::shared_ptr<ui::Button>& sender) override;
  void didTapRequestFloor() override;
  void closeRequestPopOver() override;
  void acceptRequest(const std::string& clientId) override;
  void denyRequest(const std::string& clientId) override;
  void releaseRequest(const std::string& clientId) override;
  void didFloorRequested(const KivPayload& data) override;
  void didFloorCancelled(const KivPayload& data) override;
  void didFloorFinished(const KivPayload& data) override;
  void didFloorRequestReceived(const KivPayload& data) override;
  void didCancelledFloorRequest(const KivPayload& data) override;
  void didFinishedFloorRequest(const KivPayload& data) override;
  void didProcessFloorRequested(const KivPayload& data) override;
  void didGrantedFloorRequest(const KivPayload& data) override;
  void didDeniedFloorRequest(const KivPayload& data) override;
  void didReleasedFloorRequest(const KivPayload& data) override;

  // --- Moderator menu (kit/menu/KivVideoViewClassMenu.cpp) ---
  void createMenuList(const std::vector<MenuOptions>& options);
  void updateMenuOptions(bool state, MenuOptions eventType);
  void didTapMenu() override;
  void hideMenuView() override;
  void toggleRecording(bool isSelected) override;
  void toggleRoomMute(bool isSelected) override;
  void switchLayout(bool isSelected) override;
  void roomRecordOn(const KivPayload& data) override;
  void roomRecordOff(const KivPayload& data) override;
  void didhardMute(const KivPayload& data) override;
  void didhardUnMute(const KivPayload& data) override;
  void didHardMuteReceived(const KivPayload& data) override;
  void didHardunMuteReceived(const KivPayload& data) override;

  // --- Chat (kit/chat/KivVideoViewClassChat.cpp) ---
  void openGroupChat();
  void openPrivateChat(const std::string& clientId) override;
  void closeChatView() override;
  void sendPrivateMessage(const std::shared_ptr<KivChatModel>& chat) override;
  void sendGroupMessage(const std::shared_ptr<KivChatModel>& chat) override;
  void roomDidMessageReceived(const std::shared_ptr<KivRoom>& room, const KivPayload& data) override;
  void updateUserListforChatdata(const std::string& clientId, bool isView);
  KivChatKey getWhichChatRoom() const { return whichCharRoom; }
  void setWhichChatRoom(KivChatKey key) { whichCharRoom = std::move(key); }

  std::string className() const override { return "KivVideoViewClass"; }

  // This view as a shared pointer of its own type (for weak captures and delegate links).
  std::shared_ptr<KivVideoViewClass> self() { return std::static_pointer_cast<KivVideoViewClass>(shared_from_this()); }
  std::weak_ptr<KivVideoViewClass> weakSelf() { return self(); }

 protected:
  KivVideoViewClass();

 private:
  // A deque: requests are mostly answered in the order they came, so they leave from the front.
  std::deque<std::shared_ptr<KivRequestModel>> floorRequestList;
  // Finds requests in floorRequestList by client id (kit/floor/KivVideoViewClassFloor.cpp).
  std::shared_ptr<KivFloorIndex> floorIndex_;
  // floorRequestList again, in the chunks the request panel's list is copied from, kept in step
  // with it by every change, so that opening the panel takes no request one by one
  // (kit/floor/KivVideoViewClassFloor.cpp); made on first use.
  std::shared_ptr<KivFloorRows> floorRows_;
  // Finds records in participantList by client id (kit/roster/KivVideoViewClassRoster.cpp), made
  // on first use.
  std::shared_ptr<KivRosterIndex> rosterIndex_;
  // participantList placed in the participant panel's sections, kept in step with it by the kit's
  // own changes, so that opening the panel copies and reads no record
  // (kit/roster/KivVideoViewClassRoster.cpp); made on first use. A record stays in the section of
  // the role it was listed with; when the host changed the list itself (other records, another
  // order), the next opening places the whole list afresh by the roles as they are then.
  std::shared_ptr<KivRosterRows> rosterRows_;
  // Roster changes made so far, and how deep roster notifications are being posted: a change
  // made while one is posted is an observer's.
  uint64_t rosterChanges_ = 0;
  int rosterPosting_ = 0;
  // The tap recogniser installed after a join that returned a stream.
  std::shared_ptr<ui::GestureRecognizer> showHideTap_;
  bool observingOrientation_ = false;
  ui::Subscription orientationSubscription_;
  // After each new host list for a bar, its badge is written again (kit/core/KivVideoViewClassLayout.cpp).
  ui::Subscription topListSubscription_;
  ui::Subscription bottomListSubscription_;
  // The local stream's own mute state: what the join published (both on), then what the SDK's
  // own audio and video events last said. Every bottom bar's own-media buttons start from it.
  bool ownAudioMuted_ = false;
  bool ownVideoMuted_ = false;
  // Whether a connection was handled before; a further one rebuilds the call from its metadata.
  bool connectedBefore_ = false;
  // The active-talker views this view shows, and those of an earlier connection, which the first
  // talker view of the new connection replaces.
  std::vector<std::weak_ptr<ui::View>> talkerViews_;
  std::vector<std::weak_ptr<ui::View>> earlierTalkerViews_;
  // The request badge was refreshed before its bar laid its buttons out (which writes "0" on it).
  bool requestBadgeAwaitsLayout_ = false;

  // The request-list badge counts every request, waiting or granted (kit/floor).
  void refreshRequestBadge();
  // Hands back the orientation notifications this view asked the device for, if any.
  void stopObservingOrientation();
  // Before a further connection builds the call again: drops what the earlier connection built
  // from the room (roster, floor requests and the own floor status, menu entries, the recording
  // indicator, the panels that show them) so that the new one builds it as a first connection
  // does. The chat store, the unread counts, the own media state and the audio route stay.
  // Returns the unread private counts of the earlier roster, by client id.
  std::map<std::string, int64_t> forgetEarlierConnection();
  // Selects the own-media buttons (tags 1 and 2) of `buttons` by the local stream's state.
  void showOwnMediaState(const std::vector<std::shared_ptr<ui::Button>>& buttons) const;
};

}  // namespace kiv
