// The two bar badges keep showing the call view's counts when a bar lays its buttons out again
// (its first layout, and every new host list while connected), which on its own puts "0" there.
#include <gtest/gtest.h>

#include <memory>

#include "kit/chrome/KivBottomOptionView.h"
#include "kit/chrome/KivTopOptionView.h"
#include "kit/core/KivVideoStateDelegate.h"
#include "kit/core/KivVideoViewClass.h"
#include "kit/settings/KivEnumerations.h"
#include "kit/settings/KivSetting.h"
#include "tests/support/KivSdkDouble.h"
#include "tests/support/Payloads.h"
#include "tests/support/SharedState.h"
#include "ui/core/Device.h"
#include "ui/core/MainQueue.h"
#include "ui/core/NotificationCenter.h"
#include "ui/core/Window.h"
#include "ui/layout/LayoutEngine.h"

namespace kiv {
namespace {

using namespace kiv::testing;

// Both callbacks drop what they get, since the tests read their results from the view's badges and
// never from the host.
class NoHost : public KivVideoStateDelegate {
  void disconnectWithResponse(const std::optional<nlohmann::json>&) override {}
  void connectErrorWithReason(const std::optional<nlohmann::json>&) override {}
};

class BadgeCountTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The settings are one shared object that outlives a test, so a button list configured by an
    // earlier test has to be gone before this view is created.
    resetSharedState();
    sdk.install();
    window = ui::Window::create({390, 844}, {47, 0, 34, 0});
    view = KivVideoViewClass::create("room-token", host);
    window->addSubview(view);
    view->setFrame(window->bounds());
    runFor(0.1);
  }
  void TearDown() override {
    // The fixture lets go of the view and its window before the settings are reset, so the reset
    // comes after the test has finished with both.
    view.reset();
    window.reset();
    kiv::testing::resetSettings();
  }

  static void runFor(double s) { ui::MainQueue::main().runFor(s); }
  // The tag carries the option's raw value and is all that tells one plain button from another;
  // the enum type picks the overload.
  static std::shared_ptr<ui::Button> button(TopOptions tag) {
    auto b = ui::Button::create();
    b->setTag(rawValue(tag));
    return b;
  }
  static std::shared_ptr<ui::Button> button(BottomOptions tag) {
    auto b = ui::Button::create();
    b->setTag(rawValue(tag));
    return b;
  }
  // Delivers a broadcast message from "a" through the room delegate, as the SDK would; each call
  // raises the unread count by one.
  void groupMessage() { sdk.roomDelegate()->roomDidMessageReceived(sdk.room(), message("Ann", "hi", "a", true)); }

  KivSdkDouble sdk;
  std::shared_ptr<NoHost> host = std::make_shared<NoHost>();
  std::shared_ptr<ui::Window> window;
  std::shared_ptr<KivVideoViewClass> view;
};

TEST_F(BadgeCountTest, RequestBadgeCountsThePendingRequestsAfterAHostListWithItsButton) {
  sdk.setUserRole("moderator");
  // One raised hand in each of the two lists gives 1 + 1 = 2 pending requests.
  sdk.connect(connectMetadata("lecture", {participant("me", "Me", "moderator")}, {hand("a", "Ann")}, {hand("b", "Bo")}));
  runFor(0.6);
  ASSERT_EQ(view->topOption->nameLabel->text(), "2");

  KivSetting::shared().configureTopOptionList({button(TopOptions::userList), button(TopOptions::requestList)});
  runFor(0.1);
  // Two buttons prove that the new layout has run, so the "2" below is not just text left from
  // before it.
  EXPECT_EQ(view->topOption->optionList.size(), 2u) << "the new list is laid out";
  EXPECT_EQ(view->topOption->nameLabel->text(), "2");
  // A third request must give 2 + 1 = 3, which shows that the badge still follows the count after
  // the new layout.
  sdk.roomDelegate()->didFloorRequestReceived(floorEvent("c", "Cy"));
  EXPECT_EQ(view->topOption->nameLabel->text(), "3");
}

TEST_F(BadgeCountTest, GroupBadgeKeepsTheUnreadCountAfterAHostListAndAfterTheFirstLayout) {
  sdk.connect(connectMetadata("group", {participant("me", "Me")}));
  groupMessage();  // before the bar has laid its buttons out
  runFor(0.1);
  const auto& badge = view->bottomView->nameLabel;
  EXPECT_FALSE(badge->isHidden());
  EXPECT_EQ(badge->text(), "1");

  // Sent with no queue run before the new list, so the count goes from 1 to 2 and must then
  // survive the layout.
  groupMessage();
  KivSetting::shared().configureBottomOptionList({button(BottomOptions::groupChat), button(BottomOptions::disconnect)});
  runFor(0.1);
  EXPECT_EQ(view->bottomView->optionList.size(), 2u);
  EXPECT_FALSE(badge->isHidden());
  EXPECT_EQ(badge->text(), "2");
}

// The zero case: restoring the count after a layout must not reveal a badge that has nothing to
// show.
TEST_F(BadgeCountTest, WithNoUnreadMessageTheGroupBadgeStaysHiddenThroughANewList) {
  sdk.connect(connectMetadata("group", {participant("me", "Me")}));
  runFor(0.1);
  KivSetting::shared().configureBottomOptionList({button(BottomOptions::groupChat)});
  runFor(0.1);
  EXPECT_TRUE(view->bottomView->nameLabel->isHidden());
}

}  // namespace
}  // namespace kiv
