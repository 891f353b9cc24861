/*
 * Holds the process's one backend, a pair of maker functions, and hands out what they make.
 * Installing or uninstalling swaps the whole pair; objects already made are not touched.
 */
#include "kit/core/sdk/KivRtcFactory.h"

#include "kit/core/sdk/KivPlayerView.h"
#include "kit/core/sdk/KivRtc.h"

namespace kiv {
namespace {

struct Backend {
  KivRtcFactory::RtcMaker makeRtc;
  KivRtcFactory::LocalViewMaker makeLocalView;
};

Backend& backend() {
  // Built on first use, so an install made during another file's static initialisation also finds
  // it ready.
  static Backend installed;
  return installed;
}

}  // namespace

void KivRtcFactory::install(RtcMaker makeRtc, LocalViewMaker makeLocalView) {
  backend() = Backend{std::move(makeRtc), std::move(makeLocalView)};
}

void KivRtcFactory::uninstall() { backend() = Backend{}; }

bool KivRtcFactory::isInstalled() { return static_cast<bool>(backend().makeRtc); }

std::shared_ptr<KivRtc> KivRtcFactory::create() {
  // Copied so that a maker which reinstalls the backend does not destroy itself mid-call.
  auto make = backend().makeRtc;
  return make ? make() : nullptr;
}

std::shared_ptr<KivPlayerView> KivRtcFactory::createLocalView(const ui::Rect& frame) {
  auto make = backend().makeLocalView;
  return make ? make(frame) : nullptr;
}

}  // namespace kiv
