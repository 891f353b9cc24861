#pragma once
// A short-lived dark banner near the bottom of a view with a one- or two-line message. It fades
// in over 0.4 s, stays for the given duration and fades out over 0.4 s, then leaves the view.
// Toasts shown while others are still there stack upwards; a toast keeps its place.
#include <memory>
#include <string>

#include "ui/controls/Label.h"
#include "ui/core/Geometry.h"
#include "ui/core/View.h"

namespace kiv {

class KivToastView : public ui::View {
 public:
  // Space between stacked toasts.
  static constexpr double toastSpacing = 10;
  // Duration of the fade in and of the fade out.
  static constexpr double fadeDuration = 0.4;

  // Shows `text` in a new toast over the bottom of `view` and removes it `duration` seconds
  // later (after its fade-out). The k-th toast present in `view` puts the new one k x 60 points
  // higher; the first sits 70 points above the view's bottom. Nothing without a view.
  static void show(const std::shared_ptr<ui::View>& view, const std::string& text, double duration);

  static std::shared_ptr<KivToastView> create(const ui::Rect& frame = ui::Rect::zero());
  static std::shared_ptr<KivToastView> createFromArchive() { return create(); }

  // The message label, created on first access with the frame (5, 5, width - 10, height - 10)
  // and kept from then on.
  const std::shared_ptr<ui::Label>& textLabel();
  bool hasTextLabel() const { return textLabel_ != nullptr; }

  // Fades the toast out over 0.4 s and removes it from its superview at the end.
  void hideSelf();

  std::string className() const override { return "KivToastView"; }

 protected:
  // Made only through create().
  KivToastView();

 private:
  std::shared_ptr<ui::Label> textLabel_;
};

}  // namespace kiv
