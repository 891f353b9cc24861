/*
 * Builds a black, clipped preview view and picks its picture on each draw from the attachment,
 * mute and camera state.
 */
#include "sim/LocalPreview.h"

#include "sim/Picture.h"

namespace kiv::sim {

std::shared_ptr<LocalPreview> LocalPreview::create(const ui::Rect& frame) {
  auto view = std::make_shared<LocalPreview>();
  view->setFrame(frame);
  view->setBackgroundColor(ui::Color::black());
  view->setClipsToBounds(true);
  return view;
}

void LocalPreview::drawContent(cairo_t* cr, const ui::Rect& bounds, double time) const {
  if (!attached_) return;
  if (videoMuted_) {
    // Same seed as the front-camera picture, so the disc keeps that gradient's first colour.
    drawCameraOff(cr, bounds, ownerName_, stableSeed("local"));
    return;
  }
  if (camera_ == Camera::front)
    drawPersonPicture(cr, bounds, time, stableSeed("local"));
  else
    drawScenePicture(cr, bounds, time);
}

}  // namespace kiv::sim
