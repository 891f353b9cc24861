// A host project built against the installed kit: it creates a call view the way an application
// does (no SDK backend installed, so the view joins nothing), reads the settings store's default
// bar buttons, and checks that the kit's images and the sim's scenarios come from the package's
// folders (KivUIKit_BUNDLE_DIR, KivUIKit_SCENARIO_DIR) with no setting of its own.
#include <filesystem>
#include <iostream>

#include "kit/core/KivVideoViewClass.h"
#include "kit/settings/KivResources.h"
#include "kit/settings/KivSetting.h"
#include "kit/testing/KivStateReset.h"
#include "sim/SimOptions.h"
#include "ui/core/MainQueue.h"
#include "ui/core/Window.h"

namespace {

bool sameFolder(const std::string& found, const char* expected, const char* what) {
  std::error_code ec;
  if (!found.empty() && std::filesystem::equivalent(found, expected, ec)) return true;
  std::cerr << "consumer: " << what << " is " << (found.empty() ? "(none)" : found) << ", not " << expected << "\n";
  return false;
}

}  // namespace

int main() {
  bool ok = sameFolder(kiv::resolvedBundlePath().value_or(""), KIV_CONSUMER_BUNDLE_DIR, "the kit's bundle");
  ok = sameFolder(kiv::sim::defaultScenarioDirectory(), KIV_CONSUMER_SCENARIO_DIR, "the scenario folder") && ok;

  auto window = ui::Window::create({390, 844}, {47, 0, 34, 0});
  auto call = kiv::KivVideoViewClass::create("consumer-token", nullptr);
  window->addSubview(call);
  call->setFrame(window->bounds());
  ui::MainQueue::main().runFor(0.2);
  const auto& buttons = kiv::KivSetting::shared().getBottomOptionList();
  const bool drawn = !buttons.empty() && buttons.front()->image(ui::ControlState::normal);
  std::cout << "consumer: call view " << call->frame() << ", " << buttons.size() << " default bottom buttons"
            << (drawn ? " with images" : " without images") << "\n";
  ok = ok && buttons.size() == 6 && drawn && call->loader;

  // A host's test suite resets the kit between its tests.
  call->removeFromSuperview();
  call.reset();
  window.reset();
  kiv::testing::resetSharedState();
  ok = ok && ui::MainQueue::main().now() == 0;
  return ok ? 0 : 1;
}
