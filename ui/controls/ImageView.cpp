/*
 * Shows a still image or a frame chosen from a list by time. No timer runs here: startAnimating
 * records the start, and imageAt works out the frame afresh from the time it is given, which
 * drawImage then paints.
 */
#include "ui/controls/ImageView.h"

#include <cmath>

#include "ui/core/MainQueue.h"

namespace ui {

std::shared_ptr<ImageView> ImageView::create(std::shared_ptr<Image> image) {
  auto view = std::shared_ptr<ImageView>(new ImageView());
  view->setImage(std::move(image));
  return view;
}

ImageView::ImageView() { setUserInteractionEnabled(false); }

void ImageView::setImage(std::shared_ptr<Image> image) {
  // Compares pointers, so setting the same image again causes no new layout.
  if (image == image_) return;
  image_ = std::move(image);
  invalidateIntrinsicContentSize();
}

void ImageView::setAnimationImages(std::vector<std::shared_ptr<Image>> images) {
  // Nulls are removed so that each frame can be drawn. Replacing the list while animating keeps
  // the start time, but an empty list ends the animation until startAnimating is called again.
  std::erase(images, nullptr);
  animationImages_ = std::move(images);
  if (animationImages_.empty()) animating_ = false;
}

double ImageView::cycleDuration() const {
  return animationDuration_ > 0 ? animationDuration_ : static_cast<double>(animationImages_.size()) / 30.0;
}

void ImageView::startAnimating() {
  if (animationImages_.empty()) return;
  animating_ = true;
  animationStart_ = MainQueue::main().now();
}

void ImageView::stopAnimating() { animating_ = false; }

bool ImageView::isAnimating() const {
  if (!animating_ || animationImages_.empty()) return false;
  if (animationRepeatCount_ == 0) return true;
  // animating_ stays true after the last cycle; the end is found from the time alone.
  return MainQueue::main().now() - animationStart_ < cycleDuration() * animationRepeatCount_;
}

std::shared_ptr<Image> ImageView::imageAt(double time) const {
  if (!animating_ || animationImages_.empty()) return image_;
  const double cycle = cycleDuration();
  // Times before the start count as the first frame.
  const double elapsed = std::max(0.0, time - animationStart_);
  if (animationRepeatCount_ > 0 && elapsed >= cycle * animationRepeatCount_) return image_;
  const size_t n = animationImages_.size();
  // A small tolerance keeps frame boundaries exact when time is a sum of decimal steps.
  double position = std::floor(elapsed / cycle * static_cast<double>(n) + 1e-9);
  // With 4 images and a 2 s cycle, 2.5 s gives position 5, and 5 mod 4 is index 1, the second
  // image.
  size_t index = static_cast<size_t>(std::fmod(position, static_cast<double>(n)));
  return animationImages_[index < n ? index : 0];
}

Size ImageView::intrinsicContentSize() const { return image_ ? image_->size() : Size{-1, -1}; }

Size ImageView::sizeThatFits(Size) const { return image_ ? image_->size() : Size{}; }

void ImageView::drawImage(cairo_t* cr, const Rect& rect, double time) const {
  auto image = imageAt(time);
  if (!image) return;
  // Qualified because the member of the same name hides the free function.
  ui::drawImage(cr, *image, rect, contentMode_, image->isTemplate() ? tintColor() : std::nullopt);
}

}  // namespace ui
