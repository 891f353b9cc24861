/*
 * Shows short messages that remove themselves. The static show() counts the toasts already among
 * the target's subviews, builds a new one above them, fades it in and schedules hideSelf(), whose
 * animation ends by taking the toast out of its superview. The count comes from the live subviews,
 * so a toast that is still fading out holds its place in the stack.
 */
#include "kit/chrome/KivToastView.h"

#include <cmath>

#include "ui/controls/Font.h"
#include "ui/core/Log.h"
#include "ui/core/MainQueue.h"

namespace kiv {

KivToastView::KivToastView() = default;

std::shared_ptr<KivToastView> KivToastView::create(const ui::Rect& frame) {
  auto toast = std::shared_ptr<KivToastView>(new KivToastView());
  toast->setFrame(frame);
  return toast;
}

const std::shared_ptr<ui::Label>& KivToastView::textLabel() {
  if (!textLabel_) {
    const ui::Size size = bounds().size;
    textLabel_ = ui::Label::create();
    // Sized once from the toast's bounds, so the toast needs its frame before the first call: 280
    // x 50 gives a label of 270 x 40.
    textLabel_->setFrame({5, 5, size.width - 10, size.height - 10});
  }
  return textLabel_;
}

void KivToastView::show(const std::shared_ptr<ui::View>& view, const std::string& text, double duration) {
  if (!view) {
    ui::log::debug("toast \"{}\" has no view to show in", text);
    return;
  }
  size_t k = 0;
  for (const auto& subview : view->subviews()) {
    if (dynamic_cast<const KivToastView*>(subview.get())) ++k;
  }
  // The toast is placed in the target's own coordinates (its bounds), so that a target that is
  // not at its superview's origin still shows the toast inside itself.
  const ui::Rect area = view->bounds();
  const double stacked = static_cast<double>(k);
  // In a view 600 points high with its origin at 0, the first toast starts at y 530 and a third at
  // 410, which leaves 10 points between neighbours.
  auto toast = create({area.x() + 20, area.y() + area.height() - (stacked * 50 + 70 + toastSpacing * stacked),
                       area.width() - 40, 50});

  const auto& label = toast->textLabel();
  label->setBackgroundColor(ui::Color::clear());
  label->setTextAlignment(ui::TextAlignment::center);
  label->setTextColor(ui::Color::white());
  label->setNumberOfLines(2);
  label->setFont(ui::Font::systemFont(13));
  toast->addSubview(label);

  toast->setBackgroundColor(ui::Color::darkGray());
  toast->setAlpha(0);
  toast->setCornerRadius(4);
  label->setText(text);
  view->addSubview(toast);

  ui::View::animate(fadeDuration, [toast, label] {
    toast->setAlpha(0.9);
    label->setAlpha(0.9);
  });
  // A NaN or infinite duration counts as 0. The delay runs from this call, so the fade-in is part
  // of it.
  const double delay = std::isfinite(duration) ? duration : 0;
  ui::asyncAfter(delay, ui::weakly(toast, [](KivToastView& shown) { shown.hideSelf(); }));
}

void KivToastView::hideSelf() {
  auto label = textLabel_;
  auto me = std::static_pointer_cast<KivToastView>(shared_from_this());
  ui::View::animate(
      fadeDuration,
      [me, label] {
        me->setAlpha(0);
        if (label) label->setAlpha(0);
      },
      ui::weakly(me, [](KivToastView& toast, bool) { toast.removeFromSuperview(); }));
}

}  // namespace kiv
