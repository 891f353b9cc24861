// Bottom-bar actions and audio devices: own mute, camera switch, leaving, the group chat, and
// the audio device picker with the switch it performs.
#include "kit/chrome/KivAudioMediaListView.h"
#include "kit/chrome/KivBottomOptionView.h"
#include "kit/common/KivPanelTransition.h"
#include "kit/core/KivVideoViewClass.h"
#include "kit/core/sdk/KivRoom.h"
#include "kit/core/sdk/KivStream.h"
#include "kit/settings/KivAudioMediaModel.h"
#include "ui/core/Log.h"
#include "ui/core/MainQueue.h"

namespace kiv {

// A button that is not selected stands for media on, so its tap mutes. The button's look follows
// the SDK's confirmation (didAudioEvents / didVideoEvents), not the tap.
void KivVideoViewClass::didTapMuteAudio(bool isSelected) {
  if (localStream) localStream->muteSelfAudio(!isSelected);
}

void KivVideoViewClass::didTapMuteVideo(bool isSelected) {
  if (localStream) localStream->muteSelfVideo(!isSelected);
}

void KivVideoViewClass::didTapSwitchCamera(bool /*isSelected*/) {
  if (localStream) localStream->switchCamera();
}

void KivVideoViewClass::didTapSwitchAudio() { openAudioMediaList(); }

void KivVideoViewClass::didTapDisconnect(bool /*isSelected*/) {
  if (room) room->disconnect();
}

void KivVideoViewClass::didTapGroupChat() { openGroupChat(); }

void KivVideoViewClass::didCloseAudioMediaList() { removeAudioPOPover(); }

void KivVideoViewClass::didSelectAudioMedia(const std::shared_ptr<KivAudioMediaModel>& media) {
  if (!room) return;  // the picker stays open
  if (!media || !media->mediaName) {
    ui::log::debug("KivVideoViewClass: an audio device entry without a name cannot be selected");
    return;
  }
  room->switchMediaDevice(*media->mediaName);
  removeAudioPOPover();
  // The shrinking picker shows only its dimmed background.
  if (kivAudioMediaView) kivAudioMediaView->conceal();
}

void KivVideoViewClass::didNotifyDeviceUpdate(const std::string& name) {
  ui::asyncAfter(0.1, ui::weakly(self(), [name](KivVideoViewClass& view) {
                   if (view.bottomView) view.bottomView->updateAudioDeviceImage(name);
                 }));
}

void KivVideoViewClass::openAudioMediaList() {
  if (!room) return;
  std::vector<std::shared_ptr<KivAudioMediaModel>> entries;
  for (const auto& name : room->getDevices()) {
    auto entry = KivAudioMediaModel::create();
    entry->mediaName = name;
    entry->isSelected = name == room->getSelectedDevice();
    entries.push_back(std::move(entry));
  }

  // A picker still on screen from an earlier opening would otherwise stay behind the new one.
  if (kivAudioMediaView && kivAudioMediaView->superview().get() == this) kivAudioMediaView->removeFromSuperview();
  auto picker = KivAudioMediaListView::create(std::weak_ptr<KivMediaDelegate>(self()), std::move(entries));
  kivAudioMediaView = picker;
  // The picker grows from and shrinks to a point at the middle of the call view; its table is
  // built transparent and appears once the picker has grown.
  growCentredPanel(shared_from_this(), picker);
}

// kivAudioMediaView keeps the object until the next opening replaces it.
void KivVideoViewClass::removeAudioPOPover() { shrinkCentredPanel(shared_from_this(), kivAudioMediaView); }

}  // namespace kiv
