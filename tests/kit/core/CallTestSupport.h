#pragma once
// What the call view's tests share: a host delegate that records what it is told, and a fixture
// that starts from a fresh main queue, notification centre, settings store, device and layout
// engine, installs the SDK double and puts a call view on a 390 x 844 phone window.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/core/KivVideoStateDelegate.h"
#include "kit/core/KivVideoViewClass.h"
#include "kit/settings/KivEnumerations.h"
#include "kit/settings/KivSetting.h"
#include "tests/support/KivSdkDouble.h"
#include "tests/support/Payloads.h"
#include "tests/support/SharedState.h"
#include "ui/controls/Button.h"
#include "ui/core/Device.h"
#include "ui/core/MainQueue.h"
#include "ui/core/NotificationCenter.h"
#include "ui/core/Window.h"
#include "ui/layout/LayoutEngine.h"

namespace kiv::testing {

class RecordingHost : public KivVideoStateDelegate {
 public:
  void disconnectWithResponse(const std::optional<nlohmann::json>& response) override {
    disconnects.push_back(response);
  }
  void connectErrorWithReason(const std::optional<nlohmann::json>& reason) override { errors.push_back(reason); }

  std::vector<std::optional<nlohmann::json>> disconnects;
  std::vector<std::optional<nlohmann::json>> errors;
};

inline constexpr ui::Size kPhone{390, 844};
inline constexpr ui::EdgeInsets kPhoneInsets{47, 0, 34, 0};

class CallViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetSharedState();
    sdk = std::make_unique<KivSdkDouble>();
    sdk->install();
    host = std::make_shared<RecordingHost>();
    window = ui::Window::create(kPhone, kPhoneInsets);
  }

  void TearDown() override {
    view.reset();
    window.reset();
    sdk.reset();
    resetSharedState();
  }

  // As a host does it: create with a token and the delegate, size it to the window, show it.
  void showCallView() {
    view = KivVideoViewClass::create("room-token", host);
    window->addSubview(view);
    view->setFrame(window->bounds());
    view->setAutoresizingMask(ui::Autoresizing::flexibleWidth | ui::Autoresizing::flexibleHeight);
    runFor(0.1);
  }

  // The same, with the room answering `role` when asked for the local user's role.
  void showCallView(const std::string& role) {
    sdk->setUserRole(role);
    showCallView();
  }

  KivRoomDelegate& room() { return *sdk->roomDelegate(); }

  // The top bar's button for `option`, as the bar lists it in the settings store (null if the
  // bar shows none).
  std::shared_ptr<ui::Button> topButton(TopOptions option) const {
    for (const auto& button : KivSetting::shared().getTopOptionList())
      if (button->tag() == rawValue(option)) return button;
    return nullptr;
  }

  // The room connects with this metadata; the bars lay their buttons out 0.1 s later.
  void connect(const nlohmann::json& metadata) {
    sdk->connect(metadata);
    runFor(0.1);
  }
  void connectGroup(std::vector<nlohmann::json> users = {participant("me", "Me")}) {
    connect(connectMetadata("group", std::move(users)));
  }

  static void runFor(double seconds) { ui::MainQueue::main().runFor(seconds); }

  std::unique_ptr<KivSdkDouble> sdk;
  std::shared_ptr<RecordingHost> host;
  std::shared_ptr<ui::Window> window;
  std::shared_ptr<KivVideoViewClass> view;
};

}  // namespace kiv::testing
