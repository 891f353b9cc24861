/*
 * Gives the option bar its top-of-screen behaviour. create() fills the fields and hands over to
 * setUpBar(); the delayed layout then calls wireButton() for the buttons, which picks an action by
 * tag. A tap runs one of the four action methods, and these pass it to the weakly held delegate if
 * it still exists. The badge lives as long as the bar and is shared by successive layouts.
 */
#include "kit/chrome/KivTopOptionView.h"

#include "kit/chrome/KivOptionBarRules.h"
#include "kit/settings/KivEnumerations.h"
#include "kit/settings/KivSetting.h"
#include "ui/core/Log.h"

namespace kiv {

namespace {

// The request-list badge: a red disc reading "0" until the call view writes the count.
std::shared_ptr<ui::Label> makeRequestBadge() {
  auto badge = KivOptionBarView::makeBadge();
  badge->setText("0");
  badge->setFrame({0, 0, 30, 30});
  badge->setClipsToBounds(true);
  badge->setCornerRadius(15);
  return badge;
}

}  // namespace

// The badge exists from construction, so its text can be written before a button has been laid
// out.
KivTopOptionView::KivTopOptionView() : nameLabel(makeRequestBadge()) {}

KivTopOptionView::~KivTopOptionView() = default;

std::shared_ptr<KivTopOptionView> KivTopOptionView::self() {
  return std::static_pointer_cast<KivTopOptionView>(shared_from_this());
}

std::shared_ptr<KivTopOptionView> KivTopOptionView::create(ButtonList optionList,
                                                           std::optional<ui::Color> bgColorComponent,
                                                           std::weak_ptr<KivTopOptionDelegate> delegate) {
  auto bar = std::shared_ptr<KivTopOptionView>(new KivTopOptionView());
  bar->optionList = std::move(optionList);
  bar->bgColorComponent = bgColorComponent;
  bar->delegate = std::move(delegate);
  // Comes after the fields are stored, because setUpBar() applies bgColorComponent straight away.
  bar->setUpBar(customeNotification::TopViewColorUpdate, customeNotification::TopViewConfigurList);
  return bar;
}

std::shared_ptr<KivTopOptionView> KivTopOptionView::createFromArchive() { return std::shared_ptr<KivTopOptionView>(new KivTopOptionView()); }

void KivTopOptionView::wireButton(const std::shared_ptr<ui::Button>& button, double x) {
  auto me = self();
  switch (TopOptionsFromRaw(static_cast<int>(button->tag())).value_or(static_cast<TopOptions>(0))) {
    case TopOptions::userList:
      chrome::wireTouchDown(me, *button, "showParticipantList", [](KivTopOptionView& b, ui::Button&) { b.showParticipantList(); });
      break;
    case TopOptions::menu:
      chrome::wireTouchDown(me, *button, "showMenuList", [](KivTopOptionView& b, ui::Button&) { b.showMenuList(); });
      break;
    case TopOptions::requestFloor:
      // Filled during layout, not in create(), so the field is still null when create() returns.
      floorRequest = button;
      chrome::wireTouchDown(me, *button, "requestFloor", [](KivTopOptionView& b, ui::Button&) { b.requestFloor(); });
      break;
    case TopOptions::requestList:
      // The badge sits behind every other subview, overlapping the button's top-right corner.
      placeBadge(nameLabel, *button, x);
      chrome::wireTouchDown(me, *button, "checkRequestList:", [](KivTopOptionView& b, ui::Button& s) { b.checkRequestList(s); });
      break;
    default:
      break;  // a host button: shown with the host's own actions only
  }
}

// The height plays no part because the bar hangs from the top: an area starting at y 47 puts it at
// 48.
double KivTopOptionView::barY(const ui::Rect& area, double) const { return area.minY() + 1; }

// Counts the store's list, not optionList, so the width follows the settings even if the bar holds
// another number of buttons.
size_t KivTopOptionView::configuredButtonCount() const { return KivSetting::shared().getTopOptionList().size(); }

// Changes the bar's size only; button frames are worked out in layOutButtons() from the width at
// that time.
void KivTopOptionView::resizeBar() { resizeToButtonCount(configuredButtonCount()); }

void KivTopOptionView::showParticipantList() {
  if (auto d = delegate.lock()) d->didTapUserList();
}

void KivTopOptionView::showMenuList() {
  if (auto d = delegate.lock()) d->didTapMenu();
}

void KivTopOptionView::requestFloor() {
  if (auto d = delegate.lock()) d->didTapRequestFloor();
}

void KivTopOptionView::checkRequestList(ui::Button& sender) {
  auto d = delegate.lock();
  if (!d) return;
  // The delegate takes a shared_ptr, so the button's owning pointer is recovered from the
  // reference. Locking the weak pointer yields null for a button no shared_ptr owns, where
  // shared_from_this() would throw.
  d->didTapRequestList(std::static_pointer_cast<ui::Button>(sender.weak_from_this().lock()));
}

}  // namespace kiv
