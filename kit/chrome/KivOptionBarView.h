#pragma once
// What the top and the bottom option bar share. A bar shows the buttons it is given in a row, each
// 40 points square at (width / n * i + 10, 5), 0.1 s after creation (by then its owner has
// placed it). It follows two notifications of the settings store: a colour, which becomes its
// background, and a new button list, which replaces its buttons and, 0.1 s later, resizes the
// bar by the width rule (kit/chrome/KivOptionBarRules.h) and lays the new buttons out. An object
// of another type is ignored with a debug line.
//
// Each bar says which notifications it follows, wires the tags it knows to its delegate and
// places its badge (wireButton), and says where it sits (barY).
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/settings/KivEnumerations.h"
#include "ui/controls/Button.h"
#include "ui/controls/Label.h"
#include "ui/core/Color.h"
#include "ui/core/Geometry.h"
#include "ui/core/NotificationCenter.h"
#include "ui/core/View.h"

namespace kiv {

class KivOptionBarView : public ui::View {
 public:
  using ButtonList = std::vector<std::shared_ptr<ui::Button>>;

  ButtonList optionList;
  std::optional<ui::Color> bgColorComponent;
  ui::Rect rect;  // the call view's bounds at creation; the reference for the width rule

  // Notification handlers.
  void updateColorWithNotification(const ui::Notification& notification);
  void updateLIstWithNotification(const ui::Notification& notification);

  // A bar's badge: white bold 12-point text centred on red.
  static std::shared_ptr<ui::Label> makeBadge();

 protected:
  KivOptionBarView() = default;

  // Part of every create(), once the bar is owned: the background colour, the two registrations
  // (replacing any earlier ones of this bar) and the first layout 0.1 s later.
  void setUpBar(customeNotification colorUpdate, customeNotification listUpdate);
  // Frames every button of optionList, adds it on top and lets the bar wire it. Nothing for an
  // empty list.
  void layOutButtons();
  // Detaches every button of optionList from the bar (and the bar's actions from them) and
  // empties the list.
  void removeButtons();
  // Puts `badge` behind the buttons as a 30-point disc reading "0", overlapping the top-right
  // corner of `button`, which stands at `x` in the row.
  void placeBadge(const std::shared_ptr<ui::Label>& badge, const ui::Button& button, double x);
  // Width by the bar rule for `buttonCount` buttons, height 50, centred across the call view at
  // barY; replaces the bar's own width and height constraints and lays out at once.
  void resizeToButtonCount(size_t buttonCount);

  // The tag-specific part of laying out `button`, which stands at `x` in the row.
  virtual void wireButton(const std::shared_ptr<ui::Button>& button, double x) = 0;
  // The bar's top edge, for a bar of `height` in `area` (the host's safe area, or `rect` before
  // the bar has a host).
  virtual double barY(const ui::Rect& area, double height) const = 0;
  // How many buttons the settings store lists for this bar now.
  virtual size_t configuredButtonCount() const = 0;
  // "top option bar", "bottom option bar": for diagnostics.
  virtual const char* barName() const = 0;

 private:
  ui::Subscription colorSubscription_;
  ui::Subscription listSubscription_;
};

}  // namespace kiv
