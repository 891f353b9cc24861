/*
 * Supplies the local preview's renderer, the backend's or a blank one.
 */
#include "kit/core/sdk/KivPlayerView.h"

#include "kit/core/sdk/KivRtcFactory.h"

namespace kiv {

std::shared_ptr<KivPlayerView> KivPlayerView::initLocalView(const ui::Rect& frame) {
  auto view = KivRtcFactory::createLocalView(frame);
  if (!view) view = create();
  // The fallback needs this: create() takes no frame.
  view->setFrame(frame);
  return view;
}

}  // namespace kiv
