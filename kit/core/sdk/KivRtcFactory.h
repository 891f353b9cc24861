#pragma once
// Where the call view gets its SDK from. A host (or a test) installs a backend once; each call
// view then asks create() for its own KivRtc, and KivPlayerView::initLocalView for its preview.
// Main thread only, like the rest of the kit.
#include <functional>
#include <memory>

#include "ui/core/Geometry.h"

namespace kiv {

class KivPlayerView;
class KivRtc;

class KivRtcFactory {
 public:
  using RtcMaker = std::function<std::shared_ptr<KivRtc>()>;
  using LocalViewMaker = std::function<std::shared_ptr<KivPlayerView>(const ui::Rect& frame)>;

  // Installs a backend, replacing any earlier one. An empty `makeLocalView` keeps the plain
  // player view of KivPlayerView::initLocalView.
  static void install(RtcMaker makeRtc, LocalViewMaker makeLocalView = {});
  // Removes the backend: create() returns null again.
  static void uninstall();
  static bool isInstalled();

  // A new KivRtc from the installed backend, or null when none is installed (or it made none).
  static std::shared_ptr<KivRtc> create();
  // The backend's local renderer, or null when there is no backend or it makes no local views.
  static std::shared_ptr<KivPlayerView> createLocalView(const ui::Rect& frame);
};

}  // namespace kiv
