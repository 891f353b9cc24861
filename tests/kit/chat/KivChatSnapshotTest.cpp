// The chat screens as a user sees them, rendered at scale 2 on a 390 x 844 phone: a group
// conversation of sent and received messages of different lengths, a private chat while typing
// with the keyboard up, and the call screen with an unread badge on the bottom bar. Records carry
// fixed times so that the pictures do not depend on the clock.
#include <gtest/gtest.h>

#include "ChatTestSupport.h"
#include "kit/chat/KivChatViewListView.h"
#include "kit/chrome/KivBottomOptionView.h"
#include "sim/TalkerView.h"
#include "tests/kit/core/CallTestSupport.h"
#include "tests/kit/core/SimPreviewTestSupport.h"
#include "tests/support/Snapshot.h"
#include "ui/controls/Keyboard.h"
#include "ui/testing/StateReset.h"
#include "ui/testing/Touch.h"

namespace kiv {
namespace {

using namespace kiv::testing;

class KivChatSnapshotTest : public WithSimPreview<CallViewTest> {
 protected:
  void SetUp() override {
    WithSimPreview::SetUp();
    showCallView();
    connect(connectMetadata("group", {participant("me", "Me"), participant("a", "Ada Lovelace"),
                                      participant("b", "Brian Kernighan", "moderator")}));
    auto talker = sim::TalkerView::create();
    talker->setTiles({{"a", "Ada Lovelace", false, false}, {"b", "Brian Kernighan", true, false}});
    sdk->roomDelegate()->roomDidActiveTalkerView(sdk->room(), talker);
    runFor(0.2);
  }
  void TearDown() override {
    ui::testing::resetKeyboard();
    CallViewTest::TearDown();
  }

  static void store(std::shared_ptr<KivChatModel> record, bool group) {
    if (group) {
      KivSetting::shared().saveGroupChatData(std::move(record));
    } else {
      KivSetting::shared().savePrivateChat(std::move(record));
    }
  }
  static std::shared_ptr<KivChatModel> received(const std::string& name, const std::string& id, std::string text,
                                                int hour, int minute) {
    return chatRecord(MessageType::receive, std::move(text), name, id, localTime(hour, minute));
  }
  static std::shared_ptr<KivChatModel> sent(std::string text, int hour, int minute,
                                            std::optional<std::string> to = std::nullopt) {
    return chatRecord(MessageType::send, std::move(text), "M E", std::move(to), localTime(hour, minute));
  }

  void expectScreen(const std::string& name) {
    window->layoutIfNeeded();
    EXPECT_SNAPSHOT(*window, "kit/chat", name, {.scale = 2});
  }
};

TEST_F(KivChatSnapshotTest, GroupConversation) {
  store(received("Ada Lovelace", "a", "Morning all", 9, 30), true);
  store(sent("Hi Ada!", 9, 31), true);
  store(received("Brian Kernighan", "b",
                 "Could everyone mute while the slides load? The sound from one of the rooms is echoing a lot.", 9,
                 32),
        true);
  store(sent("Sure, muting now. Back in five minutes.", 9, 33), true);
  store(received("Ada Lovelace", "a", "\U0001F44D\U0001F3FD thanks \u2014 \u05EA\u05D5\u05D3\u05D4", 9, 34), true);
  store(sent("<b>not bold</b> & shown as typed", 9, 35), true);
  view->openGroupChat();
  runFor(1.0);
  ASSERT_EQ(view->kivChatView->listView->numberOfRows(0), 6);
  expectScreen("chat-group-conversation");
}

// A message without spaces wraps between its characters, and a megabyte one shows its start and
// says it is cut.
TEST_F(KivChatSnapshotTest, UnbrokenAndVeryLongMessages) {
  store(received("Ada Lovelace", "a", std::string(120, 'W'), 11, 0), true);
  store(sent(std::string(1 << 20, 'x'), 11, 1), true);
  store(received("Brian Kernighan", "b", "after the long ones", 11, 2), true);
  view->openGroupChat();
  runFor(1.0);
  view->kivChatView->listView->scrollToRow(ui::IndexPath(2, 0), ui::ScrollPosition::bottom, false);
  expectScreen("chat-long-messages");
}

TEST_F(KivChatSnapshotTest, PrivateChatWithTheKeyboardUp) {
  store(received("Ada Lovelace", "a", "Are you joining the review after this?", 10, 2), false);
  store(sent("Yes, a few minutes late", 10, 3, "a"), false);
  view->openPrivateChat("a");
  runFor(1.0);
  auto panel = view->kivChatView;
  ASSERT_TRUE(ui::testing::tapView(panel->textView));
  panel->textView->insertText("On my way");
  runFor(0.3);
  // The renderer draws no keyboard; a plain view stands where it is.
  auto keyboard = ui::View::create();
  keyboard->setFrame(ui::Keyboard::shared().frame());
  keyboard->setBackgroundColor(ui::Color::white(0.82));
  window->addSubview(keyboard);
  expectScreen("chat-private-keyboard");
}

TEST_F(KivChatSnapshotTest, BottomBarWithUnreadBadge) {
  for (const char* text : {"one", "two", "three"}) {
    sdk->roomDelegate()->roomDidMessageReceived(sdk->room(), message("Ada Lovelace", text, "a", true));
  }
  ASSERT_EQ(view->bottomView->nameLabel->text(), "3");
  expectScreen("chat-unread-badge");
}

}  // namespace
}  // namespace kiv
