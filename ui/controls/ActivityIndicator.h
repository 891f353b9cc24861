#pragma once
// A spinner (the platform's UIActivityIndicatorView). While animating it turns once a second in
// twelve steps (angleAt gives the angle at a main-queue time for the renderer). With
// hidesWhenStopped (the default) it is hidden whenever it is not animating.
#include <memory>
#include <optional>

#include "ui/core/View.h"

namespace ui {

enum class ActivityIndicatorStyle { medium, large };

class ActivityIndicator : public View {
 public:
  static constexpr double kPeriod = 1.0;  // seconds per turn
  static constexpr int kSteps = 12;

  static std::shared_ptr<ActivityIndicator> create(ActivityIndicatorStyle style = ActivityIndicatorStyle::medium);

  ActivityIndicatorStyle style() const { return style_; }
  void startAnimating();  // notes the main-queue time; shows the view
  void stopAnimating();   // hides the view when hidesWhenStopped
  bool isAnimating() const { return animating_; }
  bool hidesWhenStopped() const { return hidesWhenStopped_; }
  void setHidesWhenStopped(bool hides);
  Color color() const { return color_; }
  void setColor(Color color) { color_ = color; }

  // The spinner's rotation in radians at main-queue time `time`, in [0, 2 pi); 0 when stopped.
  double angleAt(double time) const;

  Size intrinsicContentSize() const override;  // 20 x 20 (medium) or 37 x 37 (large)
  Size sizeThatFits(Size) const override { return intrinsicContentSize(); }

  std::string className() const override { return "ActivityIndicator"; }

 protected:
  // Made only through create() (or a subclass's).
  explicit ActivityIndicator(ActivityIndicatorStyle style = ActivityIndicatorStyle::medium);

 private:
  ActivityIndicatorStyle style_;
  bool animating_ = false;
  bool hidesWhenStopped_ = true;
  double start_ = 0;
  Color color_ = Color::gray();
};

}  // namespace ui
