// A minimal host application of the kit: it installs a backend (the simulated conference), makes
// the call view with a room token and itself as the state delegate, puts the view in a window,
// drives the main queue in real time for a few seconds of the call, and renders the screen to a
// PNG file.
//
//   kiv-host [out.png]        (default: call.png)
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "kit/core/KivVideoStateDelegate.h"
#include "kit/core/KivVideoViewClass.h"
#include "sim/KivSim.h"
#include "ui/core/MainQueue.h"
#include "ui/core/Window.h"
#include "ui/render/Renderer.h"

// The host hears how the call ends.
class Host final : public kiv::KivVideoStateDelegate {
 public:
  void disconnectWithResponse(const std::optional<nlohmann::json>& response) override {
    std::cout << "host: the call ended: " << (response ? response->dump() : "(no response)") << "\n";
  }
  void connectErrorWithReason(const std::optional<nlohmann::json>& reason) override {
    std::cerr << "host: the call could not start: " << (reason ? reason->dump() : "(no reason)") << "\n";
    failed = true;
  }
  bool failed = false;
};

int main(int argc, char** argv) {
  const std::string out = argc > 1 ? argv[1] : "call.png";

  // 1. A backend: every call view now joins rooms of the simulated conference.
  kiv::sim::install();

  // 2. The call view, made with the room token and the host as its state delegate (held weakly:
  //    the host keeps it alive).
  auto host = std::make_shared<Host>();
  auto call = kiv::KivVideoViewClass::create("sim:group?role=moderator&name=Ada", host);

  // 3. In a window: a phone screen in points with its notch and home-indicator insets. The call
  //    view covers it and follows its size (rotation).
  auto window = ui::Window::create({390, 844}, {47, 0, 34, 0});
  call->setFrame(window->bounds());
  call->setAutoresizingMask(ui::Autoresizing::flexibleWidth | ui::Autoresizing::flexibleHeight);
  window->addSubview(call);

  // 4. The main queue runs the kit: the join, the backend's callbacks, animations and timers. An
  //    application with an event loop of its own calls runDueRealTime() from it instead.
  ui::MainQueue::main().runRealTime(2.5);

  // 5. A frame of the screen as it is now, at 2 pixels per point.
  window->layoutIfNeeded();
  if (!ui::render::renderToPng(*window, out, {.scale = 2, .background = ui::Color::black()})) {
    std::cerr << "host: " << out << " could not be written\n";
    return 1;
  }
  std::cout << "host: " << (call->room ? "in the room" : "not connected") << ", screen written to " << out << "\n";

  // The host ends the call by taking the view off the screen.
  call->removeFromSuperview();
  kiv::sim::uninstall();
  return host->failed || !call->room ? 1 : 0;
}
