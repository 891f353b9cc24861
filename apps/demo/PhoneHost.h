#pragma once
// The host application around one call view, as a phone app hosts the kit: it is the call
// view's KivVideoStateDelegate and, when told how the call ended, takes the call view off the
// screen a moment later and shows its own screen with what it was told. kiv-demo and
// kiv-simulator both host the kit through it.
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "kit/core/KivVideoStateDelegate.h"

namespace ui {
class View;
class Window;
}  // namespace ui

namespace kiv {
class KivVideoViewClass;
}

namespace kiv::demo {

class SdkLog;

class PhoneHost final : public KivVideoStateDelegate, public std::enable_shared_from_this<PhoneHost> {
 public:
  // `log` (optional) hears what the host is told.
  explicit PhoneHost(std::shared_ptr<SdkLog> log = nullptr) : log_(std::move(log)) {}
  void attach(std::weak_ptr<ui::Window> window, std::weak_ptr<KivVideoViewClass> call) {
    window_ = std::move(window);
    call_ = std::move(call);
  }
  // Creates the call view for `token` with this host as its delegate, covering `window` (and
  // following its size), and attaches to both; the call view is returned.
  std::shared_ptr<KivVideoViewClass> host(const std::shared_ptr<ui::Window>& window, const std::string& token);

  void disconnectWithResponse(const std::optional<nlohmann::json>& response) override;
  void connectErrorWithReason(const std::optional<nlohmann::json>& reason) override;

  int disconnects = 0;    // disconnectWithResponse calls received
  int errors = 0;         // connectErrorWithReason calls received
  std::string lastError;  // the last reason, as compact JSON ("(none)" without one)
  // The first "desc" (else "msg") text of the last reason, or empty: the words a person reads.
  std::string lastErrorText;

  static constexpr double kEndScreenDelay = 0.4;

 private:
  void showEndScreen(const std::string& title, const std::string& detail);
  std::shared_ptr<SdkLog> log_;
  std::weak_ptr<ui::Window> window_;
  std::weak_ptr<KivVideoViewClass> call_;
};

// The token that joins the simulated conference's scenario `simName` as `role` with the display
// name `name` (encoded as the token wants it).
std::string simToken(const std::string& simName, const std::string& role, const std::string& name);

// Turns the phone: the window rotates (the device orientation follows), the host keeps the call
// view covering the window, and a keyboard that is up in this window posts its new frame.
void rotatePhone(ui::Window& window, ui::View& call, bool landscape);

}  // namespace kiv::demo
