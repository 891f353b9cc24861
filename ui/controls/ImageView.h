#pragma once
// An image view (the platform's UIImageView): shows one image by its content mode, or cycles
// through animationImages. Frame animation runs on main-queue time: startAnimating notes the
// time, and imageAt(time) tells which frame shows then. An image view does not take touches by
// default (userInteractionEnabled is false).
#include <cairo.h>

#include <memory>
#include <vector>

#include "ui/controls/Image.h"
#include "ui/core/View.h"

namespace ui {

class ImageView : public View {
 public:
  static std::shared_ptr<ImageView> create(std::shared_ptr<Image> image = nullptr);

  const std::shared_ptr<Image>& image() const { return image_; }
  void setImage(std::shared_ptr<Image> image);
  ContentMode contentMode() const { return contentMode_; }
  void setContentMode(ContentMode mode) { contentMode_ = mode; }

  // Frame animation. The duration is one cycle through every image; 0 means 1/30 s per image.
  // The repeat count is the number of cycles; 0 repeats without end.
  const std::vector<std::shared_ptr<Image>>& animationImages() const { return animationImages_; }
  void setAnimationImages(std::vector<std::shared_ptr<Image>> images);
  double animationDuration() const { return animationDuration_; }
  void setAnimationDuration(double seconds) { animationDuration_ = seconds < 0 ? 0 : seconds; }
  int animationRepeatCount() const { return animationRepeatCount_; }
  void setAnimationRepeatCount(int count) { animationRepeatCount_ = count < 0 ? 0 : count; }
  // Starts cycling at the main queue's current time (again from the first frame when already
  // animating). Without animation images nothing animates.
  void startAnimating();
  void stopAnimating();
  // True while cycling: started, not stopped, and the repeat count (if any) not yet used up.
  bool isAnimating() const;

  // The image shown at main-queue time `time`: the animation frame while animating, else image().
  std::shared_ptr<Image> imageAt(double time) const;
  // Whether `image` is drawn as a template in tintColor().
  bool rendersAsTemplate(const Image& image) const { return image.isTemplate(); }

  Size intrinsicContentSize() const override;  // the image's size; none without an image
  Size sizeThatFits(Size size) const override;

  // Draws imageAt(time) into `rect` by the content mode, tinted when it is a template. For the
  // renderer.
  void drawImage(cairo_t* cr, const Rect& rect, double time) const;

  std::string className() const override { return "ImageView"; }

 protected:
  // Made only through create() (or a subclass's).
  ImageView();

 private:
  double cycleDuration() const;
  std::shared_ptr<Image> image_;
  ContentMode contentMode_ = ContentMode::scaleToFill;
  std::vector<std::shared_ptr<Image>> animationImages_;
  double animationDuration_ = 0;
  int animationRepeatCount_ = 0;
  bool animating_ = false;
  double animationStart_ = 0;
};

}  // namespace ui
