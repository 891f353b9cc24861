// Entry and room join: construction, the loader, the deferred preview, orientation observation,
// and the join call with its two fixed dictionaries.
#include "kit/core/KivVideoViewClass.h"

#include "kit/chrome/KivLoaderView.h"
#include "kit/core/sdk/KivRoom.h"
#include "kit/core/sdk/KivRtc.h"
#include "kit/core/sdk/KivRtcFactory.h"
#include "kit/core/sdk/KivStream.h"
#include "ui/core/Device.h"
#include "ui/core/Gesture.h"
#include "ui/core/Log.h"
#include "ui/core/MainQueue.h"
#include "ui/core/NotificationCenter.h"

namespace kiv {

using nlohmann::json;

KivVideoViewClass::KivVideoViewClass() : kivrtc(KivRtcFactory::create()) {}

KivVideoViewClass::~KivVideoViewClass() {
  // The room is left alone: a call ends only through didRoomDisconnect. But the orientation
  // notifications this view asked the device for are handed back, so that a view dropped in the
  // middle of a call does not keep the device generating them for nobody. The registration
  // itself ends with its subscription, a member.
  stopObservingOrientation();
}

void KivVideoViewClass::stopObservingOrientation() {
  if (!observingOrientation_) return;
  orientationSubscription_.end();
  ui::Device::current().endGeneratingDeviceOrientationNotifications();
  observingOrientation_ = false;
}

std::shared_ptr<KivVideoViewClass> KivVideoViewClass::create(const std::string& token,
                                                             const std::shared_ptr<KivVideoStateDelegate>& delegate) {
  auto view = std::shared_ptr<KivVideoViewClass>(new KivVideoViewClass());
  view->token = token;
  view->delegate = delegate;
  view->setupView();
  return view;
}

std::shared_ptr<KivVideoViewClass> KivVideoViewClass::createFromArchive() {
  return std::shared_ptr<KivVideoViewClass>(new KivVideoViewClass());
}

void KivVideoViewClass::setupView() {
  setBackgroundColor(ui::Color::clear());

  loader = KivLoaderView::create();
  addSubview(loader);
  loader->setFrame(bounds());
  loader->setAutoresizingMask(ui::Autoresizing::flexibleWidth | ui::Autoresizing::flexibleHeight);

  // The preview is framed from this view's width, which the host sets right after creation.
  ui::asyncAfter(0.1, ui::weakly(self(), [](KivVideoViewClass& view) { view.createlocalPlayerView(); }));

  ui::Device::current().beginGeneratingDeviceOrientationNotifications();
  orientationSubscription_ = ui::NotificationCenter::defaultCenter().addObserver(
      weak_from_this(), ui::UIDeviceOrientationDidChangeNotification,
      ui::weakly(self(), [](KivVideoViewClass& view, const ui::Notification& n) { view.deviceOrientationDidChange(n); }));
  observingOrientation_ = true;

  if (!kivrtc) {
    ui::log::warn("KivVideoViewClass: no conferencing SDK backend is installed; the call view joins no room");
    return;
  }
  auto me = self();
  localStream = kivrtc->joinRoom(token.value_or(""), std::weak_ptr<KivRoomDelegate>(me),
                                 getLocalStreamInfo(ownAudioMuted_, ownVideoMuted_, false), getRoomInfo(),
                                 std::nullopt);
  if (!localStream) return;  // no stream: wait for room events only

  localStream->setDelegate(std::weak_ptr<KivStreamDelegate>(me));
  showHideTap_ = ui::TapGestureRecognizer::create(
      std::weak_ptr<const ui::View>(me),
      ui::weakly(me, [](KivVideoViewClass& view, ui::GestureRecognizer& sender) { view.tapToShowAndHide(sender); }));
  addGestureRecognizer(showHideTap_);
}

json KivVideoViewClass::getLocalStreamInfo(bool isAudioMuted, bool isVideoMute, bool isAudioOnly) const {
  return json{
      {"video", true},
      {"audio", true},
      {"data", true},
      {"audioMuted", isAudioMuted},
      {"videoMuted", isVideoMute},
      {"audio_only", isAudioOnly},
      {"type", "public"},
      {"videoSize", {{"minWidth", 320}, {"minHeight", 180}, {"maxWidth", 1280}, {"maxHeight", 720}}},
      {"maxVideoLayers", 1},
  };
}

json KivVideoViewClass::getRoomInfo() const {
  return json{
      {"allow_reconnect", true},
      {"number_of_attempts", 3},
      {"timeout_interval", 45},
      {"chat_only", false},
      {"forceTurn", false},
      {"playerConfiguration",
       {{"avatar", true},
        {"audiomute", true},
        {"videomute", true},
        {"bandwidht", true},
        {"screenshot", false},
        {"iconColor", "#dfc0ef"}}},
      {"activeviews", "view"},
  };
}

bool KivVideoViewClass::getUserRole() const { return room && room->userRole() == "moderator"; }

}  // namespace kiv
