// SDK payloads whose texts are not valid UTF-8 (the SDK builds them in code, nothing checks
// them): the diagnostic lines written on the way must not throw out of the callback, and the
// message is still filed, with logging at its most verbose.
#include <gtest/gtest.h>

#include <memory>

#include "kit/core/KivVideoStateDelegate.h"
#include "kit/core/KivVideoViewClass.h"
#include "kit/settings/KivParticipantModelObject.h"
#include "kit/settings/KivSetting.h"
#include "tests/support/KivSdkDouble.h"
#include "tests/support/Payloads.h"
#include "tests/support/SharedState.h"
#include "ui/core/Device.h"
#include "ui/core/Log.h"
#include "ui/core/MainQueue.h"
#include "ui/core/NotificationCenter.h"
#include "ui/core/Window.h"
#include "ui/layout/LayoutEngine.h"

namespace kiv {
namespace {

using namespace kiv::testing;

class InvalidTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetSharedState();
    sdk.install();
    window = ui::Window::create({390, 844}, {47, 0, 34, 0});
    view = KivVideoViewClass::create("room-token", nullptr);
    window->addSubview(view);
    view->setFrame(window->bounds());
    ui::MainQueue::main().runFor(0.1);
    sdk.connect(connectMetadata("group", {participant("me", "Me"), participant("a", "Ann")}));
    ui::MainQueue::main().runFor(0.1);
  }
  void TearDown() override {
    view.reset();
    window.reset();
    kiv::testing::resetSettings();
  }

  const std::string broken = std::string("caf\xc3", 4) + "\xff\xfe";
  ui::log::ScopedLogCapture log{ui::log::Level::trace};
  KivSdkDouble sdk;
  std::shared_ptr<ui::Window> window;
  std::shared_ptr<KivVideoViewClass> view;
};

TEST_F(InvalidTextTest, AMessageWithBrokenTextsIsFiledAndCounted) {
  ASSERT_NO_THROW(sdk.roomDelegate()->roomDidMessageReceived(sdk.room(), message(broken, broken, "a", false)));
  const auto stored = KivSetting::shared().getChat(KivChatKey::participant("a"));
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0]->message, broken) << "the text is kept as it came";
  EXPECT_EQ(view->participantList[1]->chatCount, 1);
  EXPECT_TRUE(log.contains("chat data ")) << "the diagnostic line is still written";
}

TEST_F(InvalidTextTest, AMuteEventWithABrokenNameStillUpdatesTheRecord) {
  ASSERT_NO_THROW(sdk.streamDelegate()->streamDidRemoteStreamAudioMute(
      nullptr, muteEvent(participant("a", broken, "participant", true, false))));
  EXPECT_TRUE(view->participantList[1]->isAudioMuted);
  EXPECT_TRUE(log.contains("user Data "));
}

}  // namespace
}  // namespace kiv
