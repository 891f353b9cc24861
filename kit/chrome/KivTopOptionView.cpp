#include "kit/chrome/KivTopOptionView.h"

#include <any>

#include "kit/chrome/KivOptionBarRules.h"
#include "kit/settings/KivEnumerations.h"
#include "kit/settings/KivSetting.h"
#include "ui/controls/Font.h"
#include "ui/core/Log.h"
#include "ui/core/MainQueue.h"
#include "ui/core/NotificationCenter.h"

namespace kiv {

namespace {

std::shared_ptr<ui::Label> makeBadge() {
  auto badge = ui::Label::create();
  badge->setTextColor(ui::Color::white());
  badge->setFont(ui::Font::boldSystemFont(12));
  badge->setTextAlignment(ui::TextAlignment::center);
  badge->setBackgroundColor(ui::Color::red());
  badge->setText("0");
  badge->setFrame({0, 0, 30, 30});
  badge->setClipsToBounds(true);
  badge->setCornerRadius(15);
  return badge;
}

}  // namespace

KivTopOptionView::KivTopOptionView() : nameLabel(makeBadge()) {}

KivTopOptionView::~KivTopOptionView() = default;

std::shared_ptr<KivTopOptionView> KivTopOptionView::self() {
  return std::static_pointer_cast<KivTopOptionView>(shared_from_this());
}

std::shared_ptr<KivTopOptionView> KivTopOptionView::create(ButtonList optionList,
                                                           std::optional<ui::Color> bgColorComponent,
                                                           std::weak_ptr<KivTopOptionDelegate> delegate) {
  auto bar = std::make_shared<KivTopOptionView>();
  bar->optionList = std::move(optionList);
  bar->bgColorComponent = bgColorComponent;
  bar->delegate = std::move(delegate);
  bar->setUp();
  return bar;
}

std::shared_ptr<KivTopOptionView> KivTopOptionView::createFromArchive() { return std::make_shared<KivTopOptionView>(); }

void KivTopOptionView::setUp() {
  setBackgroundColor(bgColorComponent);
  auto& center = ui::NotificationCenter::defaultCenter();
  colorSubscription_ = center.addObserver(weak_from_this(), notificationName(customeNotification::TopViewColorUpdate),
                     ui::weakly(self(), [](KivTopOptionView& bar, const ui::Notification& n) {
                       bar.updateColorWithNotification(n);
                     }));
  listSubscription_ = center.addObserver(weak_from_this(), notificationName(customeNotification::TopViewConfigurList),
                     ui::weakly(self(), [](KivTopOptionView& bar, const ui::Notification& n) {
                       bar.updateLIstWithNotification(n);
                     }));
  // The owner gives the bar its frame right after creation; the buttons follow that size.
  ui::asyncAfter(0.1, ui::weakly(self(), [](KivTopOptionView& bar) { bar.layOutOptionButtons(); }));
}

void KivTopOptionView::layOutOptionButtons() {
  if (optionList.empty()) return;
  const double spacing = bounds().width() / static_cast<double>(optionList.size());
  auto me = self();
  for (size_t i = 0; i < optionList.size(); ++i) {
    const auto& button = optionList[i];
    if (!button) {
      ui::log::debug("top option bar: no button at index {}", i);
      continue;
    }
    const double x = spacing * static_cast<double>(i);
    button->setFrame({x + 10, 5, 40, 40});
    addSubview(button);
    bringSubviewToFront(button.get());

    switch (TopOptionsFromRaw(static_cast<int>(button->tag())).value_or(static_cast<TopOptions>(0))) {
      case TopOptions::userList:
        chrome::wireTouchDown(me, *button, "showParticipantList", [](KivTopOptionView& b, ui::Button&) { b.showParticipantList(); });
        break;
      case TopOptions::menu:
        chrome::wireTouchDown(me, *button, "showMenuList", [](KivTopOptionView& b, ui::Button&) { b.showMenuList(); });
        break;
      case TopOptions::requestFloor:
        floorRequest = button;
        chrome::wireTouchDown(me, *button, "requestFloor", [](KivTopOptionView& b, ui::Button&) { b.requestFloor(); });
        break;
      case TopOptions::requestList:
        // The badge sits behind every other subview, overlapping the button's top-right corner.
        addSubview(nameLabel);
        sendSubviewToBack(nameLabel.get());
        nameLabel->setFrame({x + button->frame().width() - 5, 2, 30, 30});
        nameLabel->setText("0");
        nameLabel->setCornerRadius(15);
        nameLabel->setClipsToBounds(true);
        chrome::wireTouchDown(me, *button, "checkRequestList:", [](KivTopOptionView& b, ui::Button& s) { b.checkRequestList(s); });
        break;
      default:
        break;  // a host button: shown with the host's own actions only
    }
  }
}

void KivTopOptionView::removeOptionButtons() {
  const auto* target = static_cast<const ui::View*>(this);
  for (const auto& button : optionList) {
    if (!button) continue;
    button->removeTarget(target, ui::ControlEvent::touchDown);
    if (button->superview().get() == this) button->removeFromSuperview();
  }
  optionList.clear();
  // The badge stays where it was placed last; the next request-list button places it again.
}

void KivTopOptionView::resizeBar() {
  const size_t n = KivSetting::shared().getTopOptionList().size();
  const double width = chrome::optionBarWidth(rect.width(), n);
  const double height = chrome::kOptionBarHeight;
  if (auto host = superview()) {
    const ui::Rect safe = host->safeAreaLayoutFrame();
    setFrame({(host->bounds().width() - width) / 2, safe.minY() + 1, width, height});
  } else {
    setFrame({rect.x() + (rect.width() - width) / 2, rect.y() + 1, width, height});
  }
  chrome::replaceSizeConstraints(*this, width, height);
  layoutIfNeeded();
}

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
  d->didTapRequestList(std::static_pointer_cast<ui::Button>(sender.weak_from_this().lock()));
}

void KivTopOptionView::updateColorWithNotification(const ui::Notification& notification) {
  const auto* color = std::any_cast<ui::Color>(&notification.object);
  if (!color) {
    ui::log::debug("top option bar: {} without a colour, ignored", notification.name);
    return;
  }
  bgColorComponent = *color;
  setBackgroundColor(*color);
}

void KivTopOptionView::updateLIstWithNotification(const ui::Notification& notification) {
  const auto* list = std::any_cast<ButtonList>(&notification.object);
  if (!list) {
    ui::log::debug("top option bar: {} without a button list, ignored", notification.name);
    return;
  }
  ButtonList buttons = *list;
  removeOptionButtons();
  optionList = std::move(buttons);
  ui::asyncAfter(0.1, ui::weakly(self(), [](KivTopOptionView& bar) {
                   bar.resizeBar();
                   bar.layOutOptionButtons();
                 }));
}

}  // namespace kiv
