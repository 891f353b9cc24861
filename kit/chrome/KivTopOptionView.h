#pragma once
// The small rounded strip of icon buttons over the top of the call screen: participant list,
// moderator menu and, outside "group" rooms, the floor button (raise hand, or the request list
// with a count badge for a moderator).
//
// The bar lays out the buttons it is given, reports taps on the tags it knows (TopOptions) to its
// delegate and follows "TopViewColorUpdate" and "TopViewConfigurList". The call view writes the
// badge text (`nameLabel`) and the floor button's image (`floorRequest`). Without a delegate a tap
// does nothing. Buttons with unknown tags are shown with whatever actions the host attached.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/chrome/KivOptionBarView.h"
#include "kit/chrome/KivTopOptionDelegate.h"
#include "ui/controls/Label.h"

namespace kiv {

class KivTopOptionView : public KivOptionBarView {
 public:
  // Stores the three, starts with a zero frame and sets itself up: background colour, the two
  // notification registrations (any earlier registration of the bar is dropped first) and the
  // button layout 0.1 s later.
  static std::shared_ptr<KivTopOptionView> create(ButtonList optionList, std::optional<ui::Color> bgColorComponent,
                                                  std::weak_ptr<KivTopOptionDelegate> delegate);
  // A bare bar restored from an archive: no buttons, no observers.
  static std::shared_ptr<KivTopOptionView> createFromArchive();
  ~KivTopOptionView() override;

  // --- Fields, in declaration order (optionList, bgColorComponent and rect: KivOptionBarView) ---
  std::shared_ptr<ui::Button> floorRequest;  // the tag-3 button, once the list holds one
  std::weak_ptr<KivTopOptionDelegate> delegate;
  std::shared_ptr<ui::Label> nameLabel;  // the request-list badge (a red disc), created with the bar

  // Frames every button at (width / n * i + 10, 5, 40, 40) and wires the known tags for
  // touch-down; the badge goes beside the request-list button. Nothing for an empty list.
  void layOutOptionButtons() { layOutButtons(); }
  // Detaches every button of optionList from the bar (and the bar's actions from them) and
  // empties the list.
  void removeOptionButtons() { removeButtons(); }
  // Width by the bar rule for the settings store's top list (an empty store gets the default
  // set), height 50; replaces the bar's own width and height constraints, keeps it centred at the
  // top, and lays out at once.
  void resizeBar();

  // Button actions (touch-down).
  void showParticipantList();
  void showMenuList();
  void requestFloor();
  void checkRequestList(ui::Button& sender);

  // Notification handlers (KivOptionBarView): updateColorWithNotification, updateLIstWithNotification.

  std::string className() const override { return "KivTopOptionView"; }

 protected:
  // Made only through create().
  KivTopOptionView();
  void wireButton(const std::shared_ptr<ui::Button>& button, double x) override;
  double barY(const ui::Rect& area, double height) const override;
  size_t configuredButtonCount() const override;
  const char* barName() const override { return "top option bar"; }

 private:
  std::shared_ptr<KivTopOptionView> self();
};

}  // namespace kiv
