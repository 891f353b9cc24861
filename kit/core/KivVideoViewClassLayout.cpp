// Call screen layout: the draggable local preview, the two option bars, the tap that fades them,
// the reaction to rotation, and the blinking recording indicator.
#include "kit/chrome/KivBottomOptionView.h"
#include "kit/chrome/KivOptionBarRules.h"
#include "kit/chrome/KivTopOptionView.h"
#include "kit/core/KivVideoViewClass.h"
#include "kit/core/sdk/KivPlayerView.h"
#include "kit/core/sdk/KivRoom.h"
#include "kit/core/sdk/KivStream.h"
#include "kit/settings/KivResources.h"
#include "kit/settings/KivSetting.h"
#include "ui/controls/ImageView.h"
#include "ui/core/Gesture.h"
#include "ui/core/Log.h"
#include "ui/core/MainQueue.h"
#include "ui/core/NotificationCenter.h"
#include "ui/layout/Constraint.h"

namespace kiv {

namespace {

constexpr double kPreviewWidth = 110;
constexpr double kPreviewHeight = 130;
constexpr double kPreviewRightInset = 120;  // preview x = width - 120
constexpr double kBarCornerRadius = 8;
constexpr double kIndicatorSize = 40;

// A bar lays its buttons out again 0.1 s after each new host list, and that layout puts "0" on
// its badge. The call view writes its count back right after: it registers after the bar, so its
// step is scheduled after the bar's and runs next, and the badge never shows a wrong count.
ui::Subscription rewriteBadgeAfterRelayouts(KivVideoViewClass& view, customeNotification listChange,
                                            void (*rewrite)(KivVideoViewClass&)) {
  return ui::NotificationCenter::defaultCenter().addObserver(
      view.weak_from_this(), notificationName(listChange),
      ui::weakly(view.self(), [rewrite](KivVideoViewClass& v, const ui::Notification&) {
        ui::asyncAfter(0.1, ui::weakly(v.self(), [rewrite](KivVideoViewClass& w) { rewrite(w); }));
      }));
}

}  // namespace

double KivVideoViewClass::optionBarWidth(double referenceWidth, size_t buttonCount) {
  return chrome::optionBarWidth(referenceWidth, buttonCount);
}

void KivVideoViewClass::createlocalPlayerView() {
  if (localPlayer) return;  // made once per call view
  localPlayer = KivPlayerView::initLocalView(
      {bounds().width() - kPreviewRightInset, topViewHeight, kPreviewWidth, kPreviewHeight});
  addSubview(localPlayer);
  bringSubviewToFront(localPlayer.get());

  auto me = self();
  localPlayer->addGestureRecognizer(ui::PanGestureRecognizer::create(
      std::weak_ptr<const ui::View>(me),
      ui::weakly(me, [](KivVideoViewClass& view, ui::GestureRecognizer& sender) { view.didChangePosition(sender); })));

  // A room that connected before the preview existed could not render into it yet.
  if (room && localStream) localStream->attachRenderer(localPlayer);
}

void KivVideoViewClass::didChangePosition(ui::GestureRecognizer& sender) {
  if (!localPlayer) return;
  switch (sender.state()) {
    case ui::GestureState::changed: {
      const ui::Point p = sender.locationIn(this);
      const double W = bounds().width();
      const double H = bounds().height();
      const double w = localPlayer->frame().width();
      const double h = localPlayer->frame().height();
      // Each axis follows the finger only inside its own range; outside it keeps its place.
      ui::Point c = localPlayer->center();
      if (p.x >= w / 2 && p.x <= W - w / 2) c.x = p.x;
      // The bottom limit keeps the whole preview plus 40 points clear of the bottom bar.
      if (p.y >= h / 2 + 20 && p.y <= H - (h + 40)) c.y = p.y;
      localPlayer->setCenter(c);
      break;
    }
    case ui::GestureState::ended:
      ui::log::debug("Gesture ended");
      break;
    default:
      break;
  }
}

void KivVideoViewClass::tapToShowAndHide(ui::GestureRecognizer& /*sender*/) {
  if (!bottomView || !topOption) return;
  const double target = isOptionShow ? 0.0 : 1.0;
  auto bottom = bottomView;
  auto top = topOption;
  ui::View::animate(
      0.25,
      [bottom, top, target] {
        bottom->setAlpha(target);
        top->setAlpha(target);
      },
      ui::weakly(self(), [target, weakBottom = std::weak_ptr(bottom), weakTop = std::weak_ptr(top)](
                             KivVideoViewClass& view, bool) {
        // A further connection may have replaced the bars during the fade; the new ones are shown.
        if (view.bottomView != weakBottom.lock() || view.topOption != weakTop.lock()) return;
        // The end state follows the fade that finished, so two taps inside one fade cannot leave
        // the bars "shown" at alpha 0.
        const bool shown = target > 0;
        if (view.bottomView) view.bottomView->setHidden(!shown);
        if (view.topOption) view.topOption->setHidden(!shown);
        view.isOptionShow = shown;
      }));
}

void KivVideoViewClass::deviceOrientationDidChange(const ui::Notification& /*notification*/) {
  if (!room) return;
  ui::asyncAfter(0.1, ui::weakly(self(), [](KivVideoViewClass& view) {
                   if (view.room) view.room->adjustLayout();
                 }));
  // The window has already taken its new size; lay the bars out for it before the preview is
  // put back under the top bar.
  layoutIfNeeded();
  updateLocalViewOrigin();
}

void KivVideoViewClass::updateLocalViewOrigin() {
  const double t = safeAreaLayoutFrame().y();
  const double barHeight = topOption ? topOption->frame().height() : chrome::kOptionBarHeight;
  topViewHeight = isOptionShow ? t + barHeight + 10 : t + 5;
  if (localPlayer) {
    localPlayer->setFrame({bounds().width() - kPreviewRightInset, topViewHeight, kPreviewWidth, kPreviewHeight});
  }
}

namespace {

// Puts a new option bar of `buttons` buttons on `view`: centred at the bar width the rules give,
// at `y` until its constraints take over, rounded and in front; then pinned by `pin` (made once
// the bar is in the view), held at its width and height, and laid out.
void placeBar(KivVideoViewClass& view, const std::shared_ptr<ui::View>& bar, size_t buttons, double y,
              const std::function<std::shared_ptr<ui::Constraint>()>& pin) {
  const double W = view.bounds().width();
  const double width = view.optionBarWidth(W, buttons);
  bar->setFrame({(W - width) / 2, y, width, chrome::kOptionBarHeight});
  bar->setCornerRadius(kBarCornerRadius);
  view.addSubview(bar);
  view.bringSubviewToFront(bar.get());

  bar->setTranslatesAutoresizingMaskIntoConstraints(false);
  ui::Constraint::activate({
      pin(),
      bar->widthAnchor().constraintEqualToConstant(width),
      bar->centerXAnchor().constraintEqualTo(view.centerXAnchor()),
      bar->heightAnchor().constraintEqualToConstant(chrome::kOptionBarHeight),
  });
  view.layoutIfNeeded();
}

}  // namespace

void KivVideoViewClass::addBottomOption() {
  auto& settings = KivSetting::shared();
  const auto list = settings.getBottomOptionList();  // an empty store gets the default set
  // The buttons may come from an earlier call (a default set is kept for the next one), still
  // selected as that call left them: they show this call's stream.
  showOwnMediaState(list);
  // A second connection replaces the bar rather than stacking another one over it.
  if (bottomView) bottomView->removeFromSuperview();
  auto me = self();
  bottomView = KivBottomOptionView::create(list, settings.getBottomOptionColor(),
                                           std::weak_ptr<KivBottomOptionDelegate>(me));
  bottomView->rect = bounds();
  // A bar made for a further connection takes over the unread count at once.
  bottomView->updateMessageCount(messageCount);

  placeBar(*this, bottomView, list.size(), bounds().height() - 65, [this] {
    return bottomView->bottomAnchor().constraintEqualTo(safeAreaLayoutGuide().bottomAnchor(), 5);
  });
  // Once the bar has laid its buttons out (the group badge may have been set in between), and
  // again after a host's new list brings new buttons, they show the unread count and the own
  // media state.
  constexpr auto rewriteBottomBar = [](KivVideoViewClass& view) {
    if (!view.bottomView) return;
    view.bottomView->updateMessageCount(view.messageCount);
    view.showOwnMediaState(view.bottomView->optionList);
  };
  ui::asyncAfter(0.1, ui::weakly(me, rewriteBottomBar));
  bottomListSubscription_ =
      rewriteBadgeAfterRelayouts(*this, customeNotification::BottomViewConfigurList, rewriteBottomBar);
}

void KivVideoViewClass::showOwnMediaState(const std::vector<std::shared_ptr<ui::Button>>& buttons) const {
  for (const auto& button : buttons) {
    if (!button) continue;
    // Set from code: the button shows the state, it does not fire its action.
    if (button->tag() == rawValue(BottomOptions::audio)) button->setSelected(ownAudioMuted_);
    if (button->tag() == rawValue(BottomOptions::video)) button->setSelected(ownVideoMuted_);
  }
}

void KivVideoViewClass::addTopOption() {
  auto& settings = KivSetting::shared();
  const auto list = settings.getTopOptionList();  // built for the mode and role just recorded
  if (topOption) topOption->removeFromSuperview();
  auto me = self();
  topOption = KivTopOptionView::create(list, settings.getTopOptionColor(), std::weak_ptr<KivTopOptionDelegate>(me));
  topOption->rect = bounds();

  placeBar(*this, topOption, list.size(), 5, [this] {
    return topOption->topAnchor().constraintEqualTo(safeAreaLayoutGuide().topAnchor(), 1);
  });
  updateLocalViewOrigin();
  // A request counted between the bar's creation and its first layout is shown once it is laid
  // out (the requests read with the connection reach the badge later, by their own refresh).
  requestBadgeAwaitsLayout_ = false;
  ui::asyncAfter(0.1, ui::weakly(me, [](KivVideoViewClass& view) {
                   if (!view.requestBadgeAwaitsLayout_) return;
                   view.requestBadgeAwaitsLayout_ = false;
                   view.refreshRequestBadge();
                 }));
  topListSubscription_ = rewriteBadgeAfterRelayouts(*this, customeNotification::TopViewConfigurList,
                                                    [](KivVideoViewClass& view) { view.refreshRequestBadge(); });
}

void KivVideoViewClass::recordingUi(bool on) {
  if (!on) {
    if (recordingImage) {
      recordingImage->stopAnimating();
      recordingImage->removeFromSuperview();
    }
    return;
  }

  std::vector<std::shared_ptr<ui::Image>> frames;
  if (KivSetting::shared().getPath()) {
    for (const char* name : {"ani-recording", "animated"}) {
      if (auto image = loadImage(name)) frames.push_back(image->withRenderingMode(ui::RenderingMode::alwaysOriginal));
    }
  }
  if (!frames.empty()) {
    // A recording that starts again without having stopped gets one indicator, not two.
    if (recordingImage) recordingImage->removeFromSuperview();
    // With one of the two images missing the indicator shows the other one steadily.
    recordingImage = ui::ImageView::create(frames.front());
    recordingImage->setTintColor(ui::Color::clear());
    recordingImage->setFrame({(bounds().width() - kIndicatorSize) / 2, 0, kIndicatorSize, kIndicatorSize});
    recordingImage->setAnimationImages(frames);
    recordingImage->setAnimationDuration(1.0);
    recordingImage->setAnimationRepeatCount(0);
  } else if (!recordingImage) {
    ui::log::debug("KivVideoViewClass: no recording images; no indicator shown");
    return;
  } else {
    ui::log::debug("KivVideoViewClass: no recording images; showing the earlier indicator again");
  }
  recordingImage->startAnimating();
  addSubview(recordingImage);
  bringSubviewToFront(recordingImage.get());
  addConstrantForRecording();
}

void KivVideoViewClass::addConstrantForRecording() {
  if (!recordingImage || recordingImage->superview().get() != this) return;
  // An indicator shown again still holds its own size constraints from the last time.
  ui::Constraint::deactivate(recordingImage->constraintsAffecting());
  recordingImage->setTranslatesAutoresizingMaskIntoConstraints(false);
  ui::Constraint::activate({
      recordingImage->topAnchor().constraintEqualTo(safeAreaLayoutGuide().topAnchor(), 1),
      recordingImage->widthAnchor().constraintEqualToConstant(kIndicatorSize),
      recordingImage->centerXAnchor().constraintEqualTo(centerXAnchor()),
      recordingImage->heightAnchor().constraintEqualToConstant(kIndicatorSize),
  });
  layoutIfNeeded();
}

}  // namespace kiv
