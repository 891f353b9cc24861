/*
 * Builds a translucent waiting overlay with a spinner above a line of text. create() sets the look
 * first, then calls addActivityIndicator() and addMessageLabel(), which fill the two public fields
 * and add their views as children. createFromArchive() calls neither, so code that uses those
 * fields has to allow for null.
 */
#include "kit/chrome/KivLoaderView.h"

#include "ui/controls/Font.h"

namespace kiv {

KivLoaderView::KivLoaderView() = default;

std::shared_ptr<KivLoaderView> KivLoaderView::create() {
  auto loader = std::shared_ptr<KivLoaderView>(new KivLoaderView());
  loader->setBackgroundColor(ui::Color::darkGray());
  loader->setAlpha(0.65);  // the whole loader, spinner and text included, is translucent
  loader->addActivityIndicator();
  loader->addMessageLabel();
  return loader;
}

std::shared_ptr<KivLoaderView> KivLoaderView::createFromArchive() { return std::shared_ptr<KivLoaderView>(new KivLoaderView()); }

void KivLoaderView::addActivityIndicator() {
  const ui::Size size = bounds().size;
  activityInd = ui::ActivityIndicator::create();
  addSubview(activityInd);
  // The spinner ends at half the loader's height, where the label begins. At 300 x 200 it stands
  // at (137.5, 75) and ends at y 100, the label's top. At zero size it stands at (-12.5, -25).
  activityInd->setFrame({(size.width - 25) * 0.5, (size.height - 50) * 0.5, 25, 25});
  activityInd->startAnimating();
  activityInd->setHidesWhenStopped(true);
  activityInd->setColor(ui::Color::darkText());
  // Framed from the loader's size now; from then on it follows the loader's resizing only.
  activityInd->setAutoresizingMask(ui::Autoresizing::flexibleWidth | ui::Autoresizing::flexibleHeight);
}

void KivLoaderView::addMessageLabel() {
  const ui::Size size = bounds().size;
  messageLabel = ui::Label::create();
  messageLabel->setFrame({(size.width - 130) * 0.5, size.height * 0.5, 150, 21});
  messageLabel->setText("Loading.....");
  messageLabel->setFont(ui::Font::systemFont(20));
  messageLabel->setTextColor(ui::Color::darkText());
  messageLabel->setTextAlignment(ui::TextAlignment::center);
  addSubview(messageLabel);
  messageLabel->setAutoresizingMask(ui::Autoresizing::flexibleWidth | ui::Autoresizing::flexibleHeight);
}

}  // namespace kiv
