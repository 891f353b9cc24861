#include "sim/KivSim.h"

#include "kit/core/sdk/KivRtcFactory.h"
#include "sim/Conference.h"
#include "sim/LocalPreview.h"
#include "sim/SimRtc.h"

namespace kiv::sim {
namespace {

// The rtc objects made by the factory belong to their call views; this only remembers the last.
std::weak_ptr<SimRtc>& lastRtc() {
  static std::weak_ptr<SimRtc> rtc;
  return rtc;
}

}  // namespace

void install(SimOptions options, RtcDecorator decorate) {
  KivRtcFactory::install(
      [options, decorate = std::move(decorate)] {
        auto rtc = std::make_shared<SimRtc>(options);
        lastRtc() = rtc;
        auto made = std::static_pointer_cast<KivRtc>(rtc);
        return decorate ? decorate(std::move(made)) : made;
      },
      [](const ui::Rect& frame) -> std::shared_ptr<KivPlayerView> { return LocalPreview::create(frame); });
}

void uninstall() { KivRtcFactory::uninstall(); }

std::shared_ptr<Conference> lastConference() {
  auto rtc = lastRtc().lock();
  return rtc ? rtc->conference() : nullptr;
}

}  // namespace kiv::sim
