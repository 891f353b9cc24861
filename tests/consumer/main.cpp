// A host project built against the installed kit: it creates a call view the way an
// application does (no SDK backend installed, so the view joins nothing) and reads the settings
// store's default bar buttons.
#include <iostream>

#include "kit/core/KivVideoViewClass.h"
#include "kit/settings/KivSetting.h"
#include "ui/core/MainQueue.h"
#include "ui/core/Window.h"

int main() {
  auto window = ui::Window::create({390, 844}, {47, 0, 34, 0});
  auto call = kiv::KivVideoViewClass::create("consumer-token", nullptr);
  window->addSubview(call);
  call->setFrame(window->bounds());
  ui::MainQueue::main().runFor(0.2);
  const auto buttons = kiv::KivSetting::shared().getBottomOptionList().size();
  std::cout << "consumer: call view " << call->frame() << ", " << buttons << " default bottom buttons\n";
  return buttons == 6 && call->loader ? 0 : 1;
}
