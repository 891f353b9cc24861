#pragma once
// What the two option bars share: the width rule and the wiring of a button's touch-down action
// to a bar that is held weakly.
#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>

#include "ui/controls/Button.h"
#include "ui/core/View.h"

namespace kiv::chrome {

inline constexpr double kOptionButtonWidth = 60;
inline constexpr double kOptionBarHeight = 50;

// min(cap, 60 x n); the cap is 390 for a reference wider than 410 points, else the reference
// width - 20.
inline double optionBarWidth(double referenceWidth, size_t buttonCount) {
  const double cap = referenceWidth > 410 ? 390 : referenceWidth - 20;
  const double wanted = kOptionButtonWidth * static_cast<double>(buttonCount);
  return cap < wanted ? cap : wanted;
}

// Registers `fn(bar, button)` for touch-down on `button`, with the bar as the (weak) target and
// `actionName` as the action's name, so that laying a button out twice keeps one registration.
template <class Bar, class F>
void wireTouchDown(const std::shared_ptr<Bar>& bar, ui::Button& button, const std::string& actionName, F fn) {
  button.addTarget(std::weak_ptr<const ui::View>(bar), actionName, ui::ControlEvent::touchDown,
                   ui::weakly(bar, [fn](Bar& strongBar, ui::Control& sender) {
                     if (auto* tapped = dynamic_cast<ui::Button*>(&sender)) fn(strongBar, *tapped);
                   }));
}

// Replaces the constant width and height constraints on `bar` (those its owner sized it with) by
// `width` and `height`. Only for a bar under constraint layout; pins to other views stay.
void replaceSizeConstraints(ui::View& bar, double width, double height);

}  // namespace kiv::chrome
