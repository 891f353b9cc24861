#pragma once
// An on/off switch (the platform's UISwitch), always drawn at its standard size of 51 x 31.
// Setting the value from code sends no action; a touch that ends inside the switch toggles it
// and sends value-changed (then touch-up-inside).
#include <memory>
#include <optional>

#include "ui/controls/Control.h"

namespace ui {

class Switch : public Control {
 public:
  static constexpr Size kStandardSize{51, 31};
  static constexpr double kToggleDuration = 0.25;  // the thumb's slide, for the renderer

  static std::shared_ptr<Switch> create();

  bool isOn() const { return on_; }
  // Sets the value without sending any action. `animated` lets the renderer slide the thumb.
  void setOn(bool on, bool animated = false);

  std::optional<Color> onTintColor() const { return onTintColor_; }
  void setOnTintColor(std::optional<Color> color) { onTintColor_ = color; }
  std::optional<Color> thumbTintColor() const { return thumbTintColor_; }
  void setThumbTintColor(std::optional<Color> color) { thumbTintColor_ = color; }

  // Position of the thumb at main-queue time `time`: 0 = off, 1 = on, between while sliding.
  double thumbPosition(double time) const;

  Size intrinsicContentSize() const override { return kStandardSize; }
  Size sizeThatFits(Size) const override { return kStandardSize; }

  void touchEnded(Point inSelf) override;

  std::string className() const override { return "Switch"; }

 protected:
  // Made only through create() (or a subclass's).
  Switch();

 private:
  bool on_ = false;
  double slideStart_ = -1;  // main-queue time the last animated change began; < 0: none
  std::optional<Color> onTintColor_;
  std::optional<Color> thumbTintColor_;
};

}  // namespace ui
