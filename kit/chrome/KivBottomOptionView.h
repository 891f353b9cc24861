#pragma once
// The bar at the bottom of the call screen: mute audio, mute video, switch camera, audio device,
// end call, group chat, and whatever buttons the host configured.
//
// The bar lays out the buttons it is given (they arrive with their images), reports taps on the
// buttons it knows by tag (BottomOptions) to its delegate, shows the unread group-chat badge and
// the current audio device. It follows the settings store's "BottomViewColorUpdate" and
// "BottomViewConfigurList" notifications. The call view creates it with a zero frame, sets `rect`
// to its own bounds and places it; the buttons are laid out 0.1 s after creation.
//
// Without a delegate (already released) a tap does nothing, except that the end-call button
// still empties the chat history. Buttons with unknown tags are shown but get no action from the
// bar; the host's own actions on them stay in force.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/chrome/KivBottomOptionDelegate.h"
#include "kit/chrome/KivOptionBarView.h"
#include "ui/controls/Label.h"

namespace kiv {

class KivBottomOptionView : public KivOptionBarView {
 public:
  // Stores the three, starts with a zero frame and sets itself up: background colour, the two
  // notification registrations (any earlier registration of the bar is dropped first) and the
  // button layout 0.1 s later.
  static std::shared_ptr<KivBottomOptionView> create(ButtonList optionList, std::optional<ui::Color> bgColorComponent,
                                                     std::weak_ptr<KivBottomOptionDelegate> delegate);
  // A bar restored from an archive: initial values only, no observers, no layout.
  static std::shared_ptr<KivBottomOptionView> createFromArchive();
  ~KivBottomOptionView() override;

  // --- Fields, in declaration order (optionList, bgColorComponent and rect: KivOptionBarView) ---
  std::shared_ptr<ui::Label> nameLabel;  // the unread group-chat badge; hidden until a count arrives
  std::weak_ptr<KivBottomOptionDelegate> delegate;
  std::shared_ptr<ui::Button> muteAudioBtn;    // tag 1, once laid out
  std::shared_ptr<ui::Button> muteVideoBtn;    // tag 2, once laid out
  std::shared_ptr<ui::Button> switchAudioBtn;  // tag 4, once laid out

  // Frames every button of optionList at (width / n * i + 10, 5, 40, 40), wires the known tags
  // for touch-down and places the badge beside the group-chat button. Nothing for an empty list.
  void layoutOptions() { layOutButtons(); }
  // Detaches every button of optionList from the bar (and the bar's actions from them) and
  // empties the list.
  void removeOptions() { removeButtons(); }
  // Width by the bar rule for the settings store's bottom list, height 50; replaces the bar's own
  // width and height constraints and lays out at once. Its pins to the call view stay.
  void relayoutBar();

  // Button actions (touch-down).
  void selfMuteAudio(ui::Button& sender);
  void selfMuteVideo(ui::Button& sender);
  void selfSwitchCamera(ui::Button& sender);
  void switchAudio(ui::Button& sender);
  void disconnectCall(ui::Button& sender);
  void sendGroupChat(ui::Button& sender);

  // "earpic" for "Earpiece", "speaker" for "Speaker", "blueTooth" for any other name, as the
  // audio button's normal image. Nothing without the kit's resource bundle.
  void updateAudioDeviceImage(const std::string& name);
  // Hides the badge below 1, else shows it with the count in decimal.
  void updateMessageCount(int64_t count);

  // Notification handlers (KivOptionBarView): updateColorWithNotification, updateLIstWithNotification.

  std::string className() const override { return "KivBottomOptionView"; }

 protected:
  // Made only through create().
  KivBottomOptionView();
  void wireButton(const std::shared_ptr<ui::Button>& button, double x) override;
  double barY(const ui::Rect& area, double height) const override;
  size_t configuredButtonCount() const override;
  const char* barName() const override { return "bottom option bar"; }

 private:
  std::shared_ptr<KivBottomOptionView> self();
};

}  // namespace kiv
