#pragma once
// For the snapshot tests: a call view fixture whose local preview draws the simulated camera
// picture (the SDK double still answers the join) in a black window, so that the rendered call
// screens look like a call. Base is CallViewTest or a fixture derived from it.
#include <memory>

#include "kit/core/sdk/KivRtcFactory.h"
#include "sim/LocalPreview.h"
#include "ui/core/Color.h"

namespace kiv::testing {

template <class Base>
class WithSimPreview : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    auto rtc = this->sdk->rtc();
    KivRtcFactory::install([rtc] { return rtc; }, [](const ui::Rect& frame) -> std::shared_ptr<KivPlayerView> {
      auto preview = sim::LocalPreview::create(frame);
      preview->setAttached(true);
      return preview;
    });
    this->window->setBackgroundColor(ui::Color::black());
  }
};

}  // namespace kiv::testing
