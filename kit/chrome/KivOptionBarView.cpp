/*
 * Runs a row of buttons that can be recoloured and refilled while it is shown. setUpBar()
 * subscribes the bar and schedules the first layOutButtons(). A new list goes through
 * updateLIstWithNotification(), which swaps optionList at once and leaves resizing and layout to a
 * later step. Layout hands the non-null buttons to the subclass's wireButton(), which may call
 * placeBadge().
 */
#include "kit/chrome/KivOptionBarView.h"

#include <any>

#include "kit/chrome/KivOptionBarRules.h"
#include "ui/controls/Font.h"
#include "ui/core/Log.h"
#include "ui/core/MainQueue.h"

namespace kiv {

void KivOptionBarView::setUpBar(customeNotification colorUpdate, customeNotification listUpdate) {
  setBackgroundColor(bgColorComponent);
  // shared_from_this() needs a shared_ptr that already owns the bar, so this cannot run from a
  // constructor.
  auto me = std::static_pointer_cast<KivOptionBarView>(shared_from_this());
  auto& center = ui::NotificationCenter::defaultCenter();
  colorSubscription_ = center.addObserver(
      me, notificationName(colorUpdate),
      ui::weakly(me, [](KivOptionBarView& bar, const ui::Notification& n) { bar.updateColorWithNotification(n); }));
  listSubscription_ = center.addObserver(
      me, notificationName(listUpdate),
      ui::weakly(me, [](KivOptionBarView& bar, const ui::Notification& n) { bar.updateLIstWithNotification(n); }));
  ui::asyncAfter(0.1, ui::weakly(me, [](KivOptionBarView& bar) { bar.layOutButtons(); }));
}

std::shared_ptr<ui::Label> KivOptionBarView::makeBadge() {
  auto badge = ui::Label::create();
  badge->setTextColor(ui::Color::white());
  badge->setFont(ui::Font::boldSystemFont(12));
  badge->setTextAlignment(ui::TextAlignment::center);
  badge->setBackgroundColor(ui::Color::red());
  return badge;
}

void KivOptionBarView::placeBadge(const std::shared_ptr<ui::Label>& badge, const ui::Button& button, double x) {
  addSubview(badge);
  sendSubviewToBack(badge.get());
  // A 40-point button laid out for x = 60 spans 70 to 110, so its badge starts at 95 and overlaps
  // it by 15 points. Placing the badge also sets its text back to "0".
  badge->setFrame({x + button.frame().width() - 5, 2, 30, 30});
  badge->setText("0");
  badge->setClipsToBounds(true);
  badge->setCornerRadius(15);
}

void KivOptionBarView::layOutButtons() {
  if (optionList.empty()) return;
  // Three buttons in a 180-point bar get a step of 60 and stand at x 10, 70 and 130. A null entry
  // still uses up its slot, because the position comes from the index.
  const double step = bounds().width() / static_cast<double>(optionList.size());
  for (size_t i = 0; i < optionList.size(); ++i) {
    const auto& button = optionList[i];
    if (!button) {
      ui::log::debug("{}: no button at index {}", barName(), i);
      continue;
    }
    const double x = step * static_cast<double>(i);
    // The frame has to be set before wireButton(), since placeBadge() reads the button's width
    // from it.
    button->setFrame({x + 10, 5, 40, 40});
    addSubview(button);
    bringSubviewToFront(button.get());
    wireButton(button, x);
  }
}

void KivOptionBarView::removeButtons() {
  const std::weak_ptr<const void> target = weak_from_this();
  for (const auto& button : optionList) {
    if (!button) continue;
    button->removeTarget(target, ui::ControlEvent::touchDown);
    // A button that has meanwhile been moved to another view stays there; only the bar's own
    // touch-down actions are taken off it.
    if (button->superview().get() == this) button->removeFromSuperview();
  }
  optionList.clear();
  // The badge stays where it was placed last; the next button it belongs to places it again.
}

void KivOptionBarView::resizeToButtonCount(size_t buttonCount) {
  // With a 390-point reference the cap is 370: three buttons give 180, seven would want 420 and
  // get 370.
  const double width = chrome::optionBarWidth(rect.width(), buttonCount);
  const double height = chrome::kOptionBarHeight;
  if (auto host = superview()) {
    setFrame({(host->bounds().width() - width) / 2, barY(host->safeAreaLayoutFrame(), height), width, height});
  } else {
    setFrame({rect.x() + (rect.width() - width) / 2, barY(rect, height), width, height});
  }
  chrome::replaceSizeConstraints(*this, width, height);
  layoutIfNeeded();
}

void KivOptionBarView::updateColorWithNotification(const ui::Notification& notification) {
  // The pointer form of any_cast gives null for another type instead of throwing, and the type
  // must match exactly.
  const auto* color = std::any_cast<ui::Color>(&notification.object);
  if (!color) {
    ui::log::debug("{}: {} without a colour, ignored", barName(), notification.name);
    return;
  }
  bgColorComponent = *color;
  setBackgroundColor(*color);
}

void KivOptionBarView::updateLIstWithNotification(const ui::Notification& notification) {
  const auto* list = std::any_cast<ButtonList>(&notification.object);
  if (!list) {
    ui::log::debug("{}: {} without a button list, ignored", barName(), notification.name);
    return;
  }
  ButtonList buttons = *list;
  // This must come before the assignment: removeButtons() works on optionList, and old buttons no
  // longer listed there would stay in the bar.
  removeButtons();
  optionList = std::move(buttons);
  ui::asyncAfter(0.1, ui::weakly(std::static_pointer_cast<KivOptionBarView>(shared_from_this()),
                                 [](KivOptionBarView& bar) {
                                   bar.resizeToButtonCount(bar.configuredButtonCount());
                                   bar.layOutButtons();
                                 }));
}

}  // namespace kiv
