/*
 * Registers the Janus backend with KivRtcFactory and remembers the newest JanusRtc weakly, so
 * lastCall() returns null once its owner has let go.
 */
#include "janus/KivJanus.h"

#include "janus/FrameView.h"
#include "janus/JanusRtc.h"
#include "kit/core/sdk/KivRtcFactory.h"

namespace kiv::janus {
namespace {

std::weak_ptr<JanusRtc>& lastRtc() {
  static std::weak_ptr<JanusRtc> rtc;
  return rtc;
}

}  // namespace

void install(JanusOptions options, RtcDecorator decorate) {
  KivRtcFactory::install([options, decorate = std::move(decorate)] {
    auto rtc = std::make_shared<JanusRtc>(options);
    // Recorded before decorating, so lastCall() reaches the JanusRtc itself even when `decorate`
    // returns another object.
    lastRtc() = rtc;
    auto made = std::static_pointer_cast<KivRtc>(rtc);
    return decorate ? decorate(std::move(made)) : made;
  }, [](const ui::Rect&) -> std::shared_ptr<KivPlayerView> { return FrameView::create(); });
}

void uninstall() { KivRtcFactory::uninstall(); }

std::shared_ptr<Call> lastCall() {
  auto rtc = lastRtc().lock();
  return rtc ? rtc->call() : nullptr;
}

}  // namespace kiv::janus
