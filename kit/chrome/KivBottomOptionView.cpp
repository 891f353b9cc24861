/*
 * Runs the button bar at the bottom of the call screen. The shared bar base lays out the buttons
 * and hands them to wireButton, which uses a button's tag to pick the action it triggers. The
 * actions pass the tap to a weakly held delegate, and ending the call also empties the stored chat
 * history. In the other direction, the call view pushes in the unread count, and
 * updateAudioDeviceImage changes the picture on the audio button that wireButton remembered.
 */
#include "kit/chrome/KivBottomOptionView.h"

#include "kit/chrome/KivOptionBarRules.h"
#include "kit/settings/KivEnumerations.h"
#include "kit/settings/KivResources.h"
#include "kit/settings/KivSetting.h"
#include "ui/core/Log.h"

namespace kiv {

namespace {

// The unread group-chat badge: hidden until a count arrives.
std::shared_ptr<ui::Label> makeChatBadge() {
  auto badge = KivOptionBarView::makeBadge();
  badge->setHidden(true);
  return badge;
}

}  // namespace

// The badge exists from construction on, so updateMessageCount can run before the buttons are laid
// out, or when no group chat button is configured.
KivBottomOptionView::KivBottomOptionView() : nameLabel(makeChatBadge()) {}

KivBottomOptionView::~KivBottomOptionView() = default;

std::shared_ptr<KivBottomOptionView> KivBottomOptionView::self() {
  return std::static_pointer_cast<KivBottomOptionView>(shared_from_this());
}

std::shared_ptr<KivBottomOptionView> KivBottomOptionView::create(ButtonList optionList,
                                                                 std::optional<ui::Color> bgColorComponent,
                                                                 std::weak_ptr<KivBottomOptionDelegate> delegate) {
  auto bar = std::shared_ptr<KivBottomOptionView>(new KivBottomOptionView());
  bar->optionList = std::move(optionList);
  bar->bgColorComponent = bgColorComponent;
  bar->delegate = std::move(delegate);
  // The fields are stored first because the setup uses them, the background colour among them. The
  // bar must also be owned by a shared_ptr by the time wireButton calls self().
  bar->setUpBar(customeNotification::BottomViewColorUpdate, customeNotification::BottomViewConfigurList);
  return bar;
}

std::shared_ptr<KivBottomOptionView> KivBottomOptionView::createFromArchive() {
  // Skips setUpBar, so this bar has no buttons, delegate or notification registrations.
  return std::shared_ptr<KivBottomOptionView>(new KivBottomOptionView());
}

void KivBottomOptionView::wireButton(const std::shared_ptr<ui::Button>& button, double x) {
  ui::log::debug("button Tag {}", button->tag());
  auto me = self();
  // A tag that names no option is replaced by the raw value 0 so that it ends in the default
  // branch. Tag 1, for example, reaches the audio case and fills muteAudioBtn. If two buttons
  // share a tag, both are wired but the later one is remembered.
  switch (BottomOptionsFromRaw(static_cast<int>(button->tag())).value_or(static_cast<BottomOptions>(0))) {
    case BottomOptions::audio:
      muteAudioBtn = button;
      chrome::wireTouchDown(me, *button, "selfMuteAudio:", [](KivBottomOptionView& b, ui::Button& s) { b.selfMuteAudio(s); });
      break;
    case BottomOptions::video:
      muteVideoBtn = button;
      chrome::wireTouchDown(me, *button, "selfMuteVideo:", [](KivBottomOptionView& b, ui::Button& s) { b.selfMuteVideo(s); });
      break;
    case BottomOptions::cameraSwitch:
      chrome::wireTouchDown(me, *button, "selfSwitchCamera:",
                            [](KivBottomOptionView& b, ui::Button& s) { b.selfSwitchCamera(s); });
      break;
    case BottomOptions::audioSwitch:
      switchAudioBtn = button;
      chrome::wireTouchDown(me, *button, "switchAudio:", [](KivBottomOptionView& b, ui::Button& s) { b.switchAudio(s); });
      break;
    case BottomOptions::disconnect:
      chrome::wireTouchDown(me, *button, "disconnectCall:", [](KivBottomOptionView& b, ui::Button& s) { b.disconnectCall(s); });
      break;
    case BottomOptions::groupChat:
      chrome::wireTouchDown(me, *button, "sendGroupChat:", [](KivBottomOptionView& b, ui::Button& s) { b.sendGroupChat(s); });
      // The badge sits behind the buttons, overlapping the chat button's top-right corner.
      placeBadge(nameLabel, *button, x);
      break;
    default:
      break;  // a host button: shown with the host's own actions only
  }
}

// With an area ending at 800 and a height of 50 the bar starts at 755 and ends at 805, so its
// lowest 5 points lie below the area's edge.
double KivBottomOptionView::barY(const ui::Rect& area, double height) const { return area.maxY() + 5 - height; }

size_t KivBottomOptionView::configuredButtonCount() const { return KivSetting::shared().getBottomOptionList().size(); }

// The count comes from the settings store, not from optionList, so the width follows the
// configured list even if the bar still holds another set of buttons.
void KivBottomOptionView::relayoutBar() { resizeToButtonCount(configuredButtonCount()); }

void KivBottomOptionView::selfMuteAudio(ui::Button& sender) {
  // Passes on the selected state as it stands at touch-down; the bar does not toggle it here.
  if (auto d = delegate.lock()) d->didTapMuteAudio(sender.isSelected());
}

void KivBottomOptionView::selfMuteVideo(ui::Button& sender) {
  if (auto d = delegate.lock()) d->didTapMuteVideo(sender.isSelected());
}

void KivBottomOptionView::selfSwitchCamera(ui::Button& sender) {
  if (auto d = delegate.lock()) d->didTapSwitchCamera(sender.isSelected());
}

void KivBottomOptionView::switchAudio(ui::Button& /*sender*/) {
  if (auto d = delegate.lock()) d->didTapSwitchAudio();
}

void KivBottomOptionView::disconnectCall(ui::Button& sender) {
  // The chat history ends with the call, even when nobody is listening any more.
  KivSetting::shared().cleanChatHistory();
  // By now the history is already empty, so the delegate cannot read it while handling the end of
  // the call.
  if (auto d = delegate.lock()) d->didTapDisconnect(sender.isSelected());
}

void KivBottomOptionView::sendGroupChat(ui::Button& /*sender*/) {
  if (auto d = delegate.lock()) d->didTapGroupChat();
}

void KivBottomOptionView::updateAudioDeviceImage(const std::string& name) {
  ui::log::debug("media Name {}", name);
  if (!KivSetting::shared().getPath()) return;
  // The comparison is exact and case-sensitive; a name such as "Headphones" takes the last branch
  // and gets "blueTooth".
  const char* imageName = name == "Earpiece" ? "earpic" : name == "Speaker" ? "speaker" : "blueTooth";
  auto image = loadImage(imageName);
  if (!image) {
    ui::log::debug("bottom option bar: image {} missing, audio button keeps its image", imageName);
    return;
  }
  // The button is unknown until wireButton has run. A call before that changes nothing, and the
  // name is not kept for later.
  if (switchAudioBtn) switchAudioBtn->setImage(std::move(image), ui::ControlState::normal);
}

void KivBottomOptionView::updateMessageCount(int64_t count) {
  // A count of 3 shows "3"; 0 or a negative count hides the badge, though its text is still
  // updated. Opening the group chat passes 0 to clear it.
  nameLabel->setHidden(count < 1);
  nameLabel->setText(std::to_string(count));
}

}  // namespace kiv
