// The call view's chat over the SDK double: the group badge, per-participant counts with
// "UserUpdate", opening from the bottom bar and from a participant row, sending through the SDK,
// and received payloads of every shape.
#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <chrono>

#include "kit/chat/KivChatViewListView.h"
#include "kit/chat/KivSenderMessageTableViewCell.h"
#include "kit/settings/KivChatModel.h"
#include "kit/chrome/KivBottomOptionView.h"
#include "kit/chrome/KivTopOptionView.h"
#include "kit/roster/KivParticipantListView.h"
#include "kit/roster/KivRosterTableViewCell.h"
#include "kit/settings/KivParticipantModelObject.h"
#include "tests/kit/core/CallTestSupport.h"
#include "ui/controls/TextLayout.h"
#include "ui/testing/Touch.h"

namespace kiv {
namespace {

using namespace kiv::testing;
using nlohmann::json;

// Takes the first button in list order whose tag matches, and gives null when none does. The tests
// pass the raw value of a bar option, so a button is found by what it stands for and not by its
// place in the bar.
std::shared_ptr<ui::Button> buttonTagged(const std::vector<std::shared_ptr<ui::Button>>& buttons, int tag) {
  for (const auto& b : buttons) {
    if (b->tag() == tag) return b;
  }
  return nullptr;
}

// Shows the call view over the SDK double and connects it to a group of three: "me", "a" and "b".
// Messages enter through the room delegate, while chats are opened, closed and typed into by
// touches or by direct calls on the view. What the view does is then read from its panel, its
// badge, the shared KivSetting store and the recorded "UserUpdate" notifications.
class KivVideoViewClassChatTest : public CallViewTest {
 protected:
  void SetUp() override {
    CallViewTest::SetUp();
    // Subscribed before the view is shown and connected, so a "UserUpdate" posted during those
    // steps would be recorded as well. The tests compare absolute sizes of userUpdates, which
    // relies on setup leaving it empty.
    userUpdateSubscription = ui::NotificationCenter::defaultCenter().addObserver(userUpdateObserver, "UserUpdate",
                                                        [this](const ui::Notification& n) {
                                                          // The pointer form of any_cast gives null on another
                                                          // type instead of throwing, so a notification whose
                                                          // object is not exactly a shared participant pointer
                                                          // is skipped.
                                                          if (auto* r = std::any_cast<Participant>(&n.object)) {
                                                            userUpdates.push_back(*r);
                                                          }
                                                        });
    showCallView();
    connectGroup({participant("me", "Me"), participant("a", "Ada Lovelace"), participant("b", "Brian Kernighan")});
  }

  using Participant = std::shared_ptr<KivParticipantModelObject>;

  // Returns the very object held in the view's list, so a chatCount read through it later is the
  // current one. Null when no participant has the id; the empty string is looked up like any other
  // id.
  Participant participantWithId(const std::string& id) const {
    for (const auto& p : view->participantList) {
      if (p->clientId == id) return p;
    }
    return nullptr;
  }

  // Calls the delegate method directly and in the same turn, so the tests check stored records and
  // counts right after it, without running the clock.
  void receive(const KivPayload& payload) { sdk->roomDelegate()->roomDidMessageReceived(sdk->room(), payload); }
  void receiveGroup(const std::string& text, const std::string& from = "a") {
    receive(message("Ada Lovelace", text, from, true));
  }
  // The sender's name stays "Ada Lovelace" whatever id is given, so a test using another id shows
  // that the message is filed by id and not by name.
  void receivePrivate(const std::string& text, const std::string& from) {
    receive(message("Ada Lovelace", text, from, false));
  }

  // Reads the label even while it is hidden. Text and visibility are separate: after the group
  // chat opens the badge is hidden and its text is "0", so tests check both.
  std::string badgeText() const { return view->bottomView->nameLabel->text(); }
  bool badgeShown() const { return !view->bottomView->nameLabel->isHidden(); }

  // A finger on the bottom bar's group-chat button, then the whole opening slide.
  void openGroupChatFromTheBar() {
    // A failed ASSERT in a helper leaves only the helper, and the test body goes on. The final
    // check on kivChatView therefore reports a missing panel but does not stop the caller.
    ASSERT_TRUE(ui::testing::tapView(buttonTagged(view->bottomView->optionList, rawValue(BottomOptions::groupChat))));
    // Rows are filled in when the opening ends, not when it starts. With a shorter run the panel
    // exists but its chatList is still empty.
    runFor(1.0);
    ASSERT_TRUE(view->kivChatView);
  }
  // Goes straight to the view's method and skips the roster; the path through a participant row
  // has its own test.
  void openPrivateChat(const std::string& id) {
    view->openPrivateChat(id);
    runFor(1.0);
  }
  void tapBack() {
    ASSERT_TRUE(ui::testing::tapView(view->kivChatView->backBTN));
    runFor(1.0);
  }
  // Follows a user's order: focus the text view, insert, then send. The button is found disabled
  // once a message has gone and the text is empty, so the text has to be there before the tap.
  void sendFromThePanel(const std::string& text) {
    auto panel = view->kivChatView;
    ASSERT_TRUE(ui::testing::tapView(panel->textView));
    panel->textView->insertText(text);
    ASSERT_TRUE(ui::testing::tapView(panel->sendButton));
  }
  // Needs a chat opened earlier, since the panel is used unchecked. After a close it still
  // answers, for the closed panel that the view keeps.
  int rowsShown() const { return view->kivChatView->listView->numberOfRows(0); }

  // Serves as the observer's identity when registering; the number inside is not read by these
  // tests.
  std::shared_ptr<int> userUpdateObserver = std::make_shared<int>(0);
  ui::Subscription userUpdateSubscription;
  std::vector<Participant> userUpdates;
};

// Three group messages raise the badge to 1, 2 and 3. Opening the group chat shows the three
// stored records and clears the count, and a fourth message then goes to the panel and the store
// without raising it again.
TEST_F(KivVideoViewClassChatTest, GroupMessagesRaiseTheBadgeUntilTheGroupChatOpens) {
  EXPECT_FALSE(badgeShown());
  for (int i = 1; i <= 3; ++i) {
    receiveGroup("message " + std::to_string(i));
    EXPECT_TRUE(badgeShown());
    EXPECT_EQ(badgeText(), std::to_string(i));
  }

  openGroupChatFromTheBar();
  EXPECT_EQ(view->whichCharRoom, KivChatKey::group());
  EXPECT_EQ(rowsShown(), 3);
  EXPECT_EQ(view->kivChatView->chatList, KivSetting::shared().getChat(KivChatKey::group()));
  EXPECT_FALSE(badgeShown());
  EXPECT_EQ(badgeText(), "0");
  EXPECT_DOUBLE_EQ(view->kivChatView->frame().width(), view->bounds().width());

  receiveGroup("message 4");
  EXPECT_EQ(rowsShown(), 4);
  EXPECT_EQ(view->messageCount, 0);
  EXPECT_FALSE(badgeShown());
  EXPECT_EQ(KivSetting::shared().getChat(KivChatKey::group()).size(), 4u);
}

// The panel and the store hold one conversation without copying it until the store is emptied.
// From then on they differ: the panel goes from 5 to 6 records with the next message, while the
// store starts again at 1.
TEST_F(KivVideoViewClassChatTest, TheOpenChatSharesTheStoredConversationButNeverSeesTheStoreChangeBehindIt) {
  for (int i = 1; i <= 3; ++i) receiveGroup("message " + std::to_string(i));
  openGroupChatFromTheBar();
  auto panel = view->kivChatView;
  EXPECT_TRUE(panel->chatList.isShared()) << "opening copies no record";
  // What arrives and what is sent right after opening lands in both, in order, still shared.
  receiveGroup("message 4");
  // A sent message takes the same double path as a received one, into the store and the open
  // panel, so order and sharing must hold across both kinds.
  sendFromThePanel("message 5");
  EXPECT_TRUE(panel->chatList.isShared());
  EXPECT_EQ(panel->chatList, KivSetting::shared().getChat(KivChatKey::group()));
  ASSERT_EQ(rowsShown(), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(panel->chatList[static_cast<size_t>(i)]->message, "message " + std::to_string(i + 1));
  // The host empties the store: the panel keeps its rows and takes the next message after them.
  KivSetting::shared().cleanChatHistory();
  EXPECT_EQ(panel->chatList.size(), 5u);
  receiveGroup("message 6");
  // One record here against six rows in the panel shows the two lists have parted; a list still
  // shared would have the same size on both sides.
  EXPECT_EQ(KivSetting::shared().getChat(KivChatKey::group()).size(), 1u);
  ASSERT_EQ(rowsShown(), 6);
  EXPECT_EQ(panel->chatList.back()->message, "message 6");
  EXPECT_EQ(panel->chatList[4]->message, "message 5");
}

// The next opening takes up the rows the closed panel left. A row that showed a received message
// and now shows a sent one (and back) is laid out as a fresh row for its record would be.
TEST_F(KivVideoViewClassChatTest, AReopenedChatShowsItsRecordsInTheRowsOfTheClosedPanel) {
  // Lengths run from 9 characters to 54, which covers both the narrowest bubble (120) and the
  // capped one (300), so the rows left behind carry different constraints.
  for (int i = 0; i < 6; ++i) receiveGroup("message " + std::to_string(i) + std::string(static_cast<size_t>(i * 9), 'x'));
  openGroupChatFromTheBar();
  // The visible rows exist only once the table is laid out, so layout is forced before they are
  // collected.
  window->layoutIfNeeded();
  const auto before = view->kivChatView->listView->visibleCells();
  // All six must be on screen: the closing check expects as many rows to be taken up again as were
  // collected here.
  ASSERT_EQ(before.size(), 6u);
  tapBack();
  // Sent messages in between: the rows' sides now differ from what the closed panel showed.
  auto& store = KivSetting::shared();
  store.cleanChatHistory();
  // Odd records are sent and even ones received, while the closed panel showed received ones only,
  // so some rows must change sides. Saving straight to the store bypasses the view, which learns
  // of these records at the next opening.
  for (int i = 0; i < 7; ++i) {
    auto record = KivChatModel::create();
    record->message = "mine " + std::string(static_cast<size_t>(i * 13), 'y');
    record->senderName = i % 2 ? "M E" : "Ada Lovelace";
    record->messageType = i % 2 ? MessageType::send : MessageType::receive;
    record->date = std::chrono::system_clock::now();
    store.saveGroupChatData(record);
  }
  openGroupChatFromTheBar();
  window->layoutIfNeeded();
  auto table = view->kivChatView->listView;
  const auto shown = table->visibleCells();
  // There are seven records now, so one more row than before may be visible; fewer would leave
  // some old rows without a chance to be used.
  ASSERT_GE(shown.size(), before.size());
  size_t takenUp = 0;
  for (const auto& p : table->indexPathsForVisibleRows()) {
    auto cell = std::dynamic_pointer_cast<KivSenderMessageTableViewCell>(table->cellForRow(p));
    ASSERT_TRUE(cell);
    // Compares pointers, not contents, and adds 1 for a cell that was among the closed panel's
    // rows.
    takenUp += std::find(before.begin(), before.end(), cell) != before.end();
    const auto& record = view->kivChatView->chatList[static_cast<size_t>(p.row)];
    EXPECT_EQ(cell->chatSendData(), record);
    EXPECT_EQ(cell->Message->text(), *record->message);
    auto fresh = KivSenderMessageTableViewCell::create(ui::CellStyle::default_, "cellId");
    // The fresh row gets the reused row's frame, because the bubble's layout depends on the row's
    // size and the frames could not be compared otherwise.
    fresh->setFrame(cell->frame());
    fresh->setChatSendData(record);
    fresh->layoutIfNeeded();
    EXPECT_EQ(cell->nameLabel->frame(), fresh->nameLabel->frame()) << p.row;
    EXPECT_EQ(cell->holderView->frame(), fresh->holderView->frame()) << p.row;
    EXPECT_EQ(cell->date->frame(), fresh->date->frame()) << p.row;
    EXPECT_EQ(cell->Message->frame(), fresh->Message->frame()) << p.row;
    EXPECT_EQ(cell->holderView->backgroundColor(), fresh->holderView->backgroundColor()) << p.row;
  }
  EXPECT_EQ(takenUp, before.size()) << "every row of the closed panel serves again";
}

// The panel's layout step measures the texts of the conversation's first screen of rows (into
// the text cache), so the frame they appear in finds them laid out; rows further down are left
// for when they come into view.
TEST_F(KivVideoViewClassChatTest, TheFirstScreenOfRowsIsMeasuredAtTheLayoutStep) {
  // The number in each message keeps all sixty texts different. Two equal texts could share a
  // cache entry, and a row never measured would then look measured.
  for (int i = 0; i < 60; ++i) receiveGroup("message " + std::to_string(i) + " " + std::string(static_cast<size_t>(i % 7 * 11), 'w'));
  // Cleared after the messages arrive and before the tap, so a text found in the cache later was
  // put there by the opening.
  ui::TextLayout::clearCache();
  ASSERT_TRUE(ui::testing::tapView(buttonTagged(view->bottomView->optionList, rawValue(BottomOptions::groupChat))));
  runFor(0.1);  // the layout step
  auto panel = view->kivChatView;
  ASSERT_TRUE(panel && panel->listView);
  EXPECT_TRUE(panel->chatList.empty()) << "the rows are still filled in when the opening ends";
  const double width = panel->listView->bounds().width();
  const auto stored = KivSetting::shared().getChat(KivChatKey::group());
  // Counts how many texts had to be laid out for one row, as the growth of the cache's miss
  // counter. The call itself fills the cache, so a row can report a miss once; asking again gives
  // 0. The width is the list's own, to match the one used for its rows.
  auto missesFor = [&](size_t row) {
    const size_t before = ui::TextLayout::stats().misses;
    KivChatViewListView::rowHeight(*stored[row], width);
    return ui::TextLayout::stats().misses - before;
  };
  for (size_t row = 0; row < 5; ++row) EXPECT_EQ(missesFor(row), 0u) << "row " << row;
  EXPECT_EQ(missesFor(59), 1u) << "the last row is not on the first screen";

  // Together with the 0.1 s above this makes the full second that the other tests give an opening.
  runFor(0.9);
  window->layoutIfNeeded();
  const auto shown = panel->listView->indexPathsForVisibleRows();
  ASSERT_GE(shown.size(), 5u);
  for (const auto& p : shown) {
    // Rows count from 0, so with eight visible rows, 0 to 6 are checked and the loop stops at row
    // 7.
    if (static_cast<size_t>(p.row) + 1 == shown.size()) break;  // the last may be beyond what was measured
    EXPECT_EQ(missesFor(static_cast<size_t>(p.row)), 0u) << "row " << p.row;
  }
}

// The badge reads "1" after the second message, not "2", because opening the chat cleared the
// first count. The closed panel stays at one record although the view still holds it.
TEST_F(KivVideoViewClassChatTest, ClosingTheGroupChatCountsAgainFromZero) {
  receiveGroup("before");
  openGroupChatFromTheBar();
  auto panel = view->kivChatView;
  tapBack();
  EXPECT_EQ(panel->superview(), nullptr);
  EXPECT_EQ(view->kivChatView, panel);  // kept until the next opening
  EXPECT_EQ(view->whichCharRoom, KivChatKey::none());

  receiveGroup("after");
  EXPECT_TRUE(badgeShown());
  EXPECT_EQ(badgeText(), "1");
  EXPECT_EQ(panel->chatList.size(), 1u);  // the closed panel is not fed
}

TEST_F(KivVideoViewClassChatTest, PrivateMessageCountsOnTheSendersRowUntilTheirChatOpens) {
  // The group chat is open so that the private message arrives while a different conversation is
  // on screen: it must be counted on Ada's row and stay out of the visible rows.
  openGroupChatFromTheBar();
  const auto ada = participantWithId("a");
  ASSERT_TRUE(ada);

  receivePrivate("psst", "a");
  EXPECT_EQ(KivSetting::shared().getChat(KivChatKey::participant("a")).size(), 1u);
  EXPECT_EQ(ada->chatCount, 1);
  // One notification for each change of the count: the first when it rises to 1, the second when
  // opening her chat puts it back to 0. A message arriving in her open chat changes no count and
  // posts none.
  ASSERT_EQ(userUpdates.size(), 1u);
  EXPECT_EQ(userUpdates[0], ada);
  EXPECT_EQ(rowsShown(), 0);  // not the conversation shown
  EXPECT_EQ(view->messageCount, 0);

  tapBack();
  openPrivateChat("a");
  EXPECT_EQ(view->whichCharRoom, KivChatKey::participant("a"));
  EXPECT_EQ(rowsShown(), 1);
  EXPECT_EQ(ada->chatCount, 0);
  ASSERT_EQ(userUpdates.size(), 2u);
  EXPECT_EQ(userUpdates[1], ada);

  receivePrivate("still there?", "a");
  EXPECT_EQ(rowsShown(), 2);
  EXPECT_EQ(ada->chatCount, 0);
  EXPECT_EQ(userUpdates.size(), 2u);
  EXPECT_EQ(participantWithId("b")->chatCount, 0);
}

TEST_F(KivVideoViewClassChatTest, PrivateChatOpensFromTheParticipantRow) {
  // Sent before the roster opens, so there is an unread message for the chat to show and a count
  // for it to clear.
  receivePrivate("hello", "a");
  ASSERT_TRUE(ui::testing::tapView(buttonTagged(view->topOption->optionList, rawValue(TopOptions::userList))));
  runFor(1.0);
  auto roster = view->kivparticipantView;
  ASSERT_TRUE(roster && roster->listView);
  std::shared_ptr<KivRosterTableViewCell> adaRow;
  for (const auto& cell : roster->listView->visibleCells()) {
    auto row = std::dynamic_pointer_cast<KivRosterTableViewCell>(cell);
    // The row is matched by the participant object itself. The cast gives null for a cell of
    // another class, which is then passed over.
    if (row && row->userData() == participantWithId("a")) adaRow = row;
  }
  ASSERT_TRUE(adaRow) << roster->describe();
  ASSERT_TRUE(ui::testing::tapView(adaRow->chatButton));
  runFor(1.0);  // the roster fades out and asks for the chat 0.5 s later
  ASSERT_TRUE(view->kivChatView);
  EXPECT_EQ(view->kivChatView->clientID, KivChatKey::participant("a"));
  // The panel exists and knows its conversation by now, but the slide is still running; the rows
  // and the cleared count are checked after it.
  runFor(1.0);
  EXPECT_EQ(view->whichCharRoom, KivChatKey::participant("a"));
  EXPECT_EQ(rowsShown(), 1);
  EXPECT_EQ(participantWithId("a")->chatCount, 0);
}

TEST_F(KivVideoViewClassChatTest, MessageFromSomeoneNotInTheRosterIsStoredAndCountedNowhere) {
  receivePrivate("who am I", "zz");
  // The whole map is read so that the key "zz" can be seen to exist, under the sender's own id,
  // rather than only a list of size 1.
  const auto all = KivSetting::shared().allChatData();
  ASSERT_EQ(all.count(KivChatKey::participant("zz")), 1u);
  EXPECT_EQ(all.at(KivChatKey::participant("zz")).size(), 1u);
  EXPECT_TRUE(userUpdates.empty());
  EXPECT_EQ(view->messageCount, 0);
  EXPECT_FALSE(badgeShown());
  for (const auto& p : view->participantList) EXPECT_EQ(p->chatCount, 0);
}

TEST_F(KivVideoViewClassChatTest, SendingInTheGroupChatBroadcasts) {
  openGroupChatFromTheBar();
  // Drops the calls recorded so far, so the count below covers this one message.
  sdk->clearCalls();
  sendFromThePanel("hello all");

  ASSERT_EQ(sdk->count("sendMessage"), 1u);
  // The arguments are the text, the broadcast flag and the recipients. A group message has the
  // flag set and null for recipients, where a private one has the flag off and an array with one
  // id.
  EXPECT_EQ(sdk->last("sendMessage").args, json::array({"hello all", true, nullptr}));
  const auto stored = KivSetting::shared().getChat(KivChatKey::group());
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0]->senderName, "M E");
  EXPECT_EQ(stored[0]->messageType, MessageType::send);
  // A sent group record carries no id. In a sent private record the same field holds the id of the
  // person written to, as the next test shows.
  EXPECT_FALSE(stored[0]->senderID);
  EXPECT_EQ(rowsShown(), 1);
  EXPECT_EQ(view->kivChatView->textView->text(), "");
  EXPECT_FALSE(view->kivChatView->sendButton->isEnabled());
}

TEST_F(KivVideoViewClassChatTest, SendingInAPrivateChatAddressesTheParticipant) {
  openPrivateChat("a");
  sdk->clearCalls();
  sendFromThePanel("hi Ada");

  ASSERT_EQ(sdk->count("sendMessage"), 1u);
  EXPECT_EQ(sdk->last("sendMessage").args, json::array({"hi Ada", false, json::array({"a"})}));
  const auto stored = KivSetting::shared().getChat(KivChatKey::participant("a"));
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0]->senderID, "a");
  EXPECT_TRUE(KivSetting::shared().getChat(KivChatKey::group()).empty());
}

using KivVideoViewClassChatWithoutRoomTest = CallViewTest;

// Built on the plain call fixture, which never connects a group here. Without a room nothing is
// handed to the SDK, yet the message is still stored and gets its row.
TEST_F(KivVideoViewClassChatWithoutRoomTest, SendingOnlyStoresAndShows) {
  showCallView();  // joined, never connected: no room
  view->openGroupChat();
  runFor(1.0);
  auto panel = view->kivChatView;
  ASSERT_TRUE(ui::testing::tapView(panel->textView));
  panel->textView->insertText("anyone?");
  ASSERT_TRUE(ui::testing::tapView(panel->sendButton));
  EXPECT_EQ(sdk->count("sendMessage"), 0u);
  EXPECT_EQ(KivSetting::shared().getChat(KivChatKey::group()).size(), 1u);
  EXPECT_EQ(panel->listView->numberOfRows(0), 1);
}

// One payload and where it must end up. With groupStored 0 and no privateKey, the whole store has
// to stay exactly as it was.
struct PayloadCase {
  std::string name;
  KivPayload payload;
  size_t groupStored;                  // records added under "groupchat"
  std::optional<KivChatKey> privateKey;  // where a private record went, if any
};

// Feeds bad payloads one after another into the same view and store, so counts add up over the
// table and the sizes are taken afresh before each one.
TEST_F(KivVideoViewClassChatTest, MalformedPayloadsNeverLoseWhatIsStored) {
  receiveGroup("kept");
  const auto kept = KivSetting::shared().getChat(KivChatKey::group()).front();
  // A valid private message, from which the cases remove or replace one field at a time. Used
  // bare, outside an array, it is itself the "not an array" case.
  const json ok = {{"sender", "Ada"}, {"message", "hi"}, {"senderId", "a"}, {"broadcast", false}};
  auto without = [&](const char* key) {
    json d = ok;
    d.erase(key);
    return json::array({d});
  };
  auto with = [&](const char* key, json value) {
    json d = ok;
    d[key] = std::move(value);
    return json::array({d});
  };
  // Without a text message nothing is stored. A missing or non-text sender does not matter, as
  // filing goes by senderId. A broadcast flag that is missing or not a boolean makes it a group
  // message, even with a valid senderId.
  const PayloadCase cases[] = {
      {"absent", std::nullopt, 0, {}},
      {"null", json(nullptr), 0, {}},
      {"not an array", ok, 0, {}},
      {"empty array", json::array(), 0, {}},
      {"first is a number", json::array({1, ok}), 0, {}},
      {"first is a text", json::array({"hi"}), 0, {}},
      {"empty dictionary", json::array({json::object()}), 0, {}},
      {"no message", without("message"), 0, {}},
      {"message is a number", with("message", 42), 0, {}},
      {"no sender", without("sender"), 0, KivChatKey::participant("a")},
      {"sender is a number", with("sender", 7), 0, KivChatKey::participant("a")},
      {"no broadcast", without("broadcast"), 1, {}},
      {"broadcast is a text", with("broadcast", "false"), 1, {}},
      {"no senderId", without("senderId"), 0, KivChatKey::unknownSender()},
      // An id that is not a text is no id: the message is dropped rather than filed as unknown.
      {"senderId is an array", with("senderId", json::array({"a"})), 0, {}},
      {"senderId is a number", with("senderId", 8), 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto before = KivSetting::shared().allChatData();
    const size_t groupBefore = KivSetting::shared().getChat(KivChatKey::group()).size();
    const size_t privateBefore = c.privateKey ? KivSetting::shared().getChat(*c.privateKey).size() : 0;
    receive(c.payload);
    EXPECT_EQ(KivSetting::shared().getChat(KivChatKey::group()).size(), groupBefore + c.groupStored);
    // The first group record must still be the same object, so neither replacing the conversation
    // nor putting a record ahead of it would pass.
    EXPECT_EQ(KivSetting::shared().getChat(KivChatKey::group()).front(), kept);
    if (c.privateKey) {
      EXPECT_EQ(KivSetting::shared().getChat(*c.privateKey).size(), privateBefore + 1);
    } else if (c.groupStored == 0) {
      // Comparing the whole map also catches an empty conversation left behind under a new key,
      // which a count of records would miss.
      EXPECT_EQ(KivSetting::shared().allChatData(), before);
    }
  }
  // Only the well-addressed private messages counted, on Ada's row.
  EXPECT_EQ(participantWithId("a")->chatCount, 2);
  EXPECT_EQ(view->messageCount, 3);  // "kept" and the two of unknown address
}

}  // namespace
}  // namespace kiv

namespace kiv {
namespace {

// Client ids are other participants' input: ids equal to the texts of the kit's own conversation
// markers, and the empty id of a participant whose payload had none, are ordinary participants.
class ChatMarkerIdTest : public KivVideoViewClassChatTest {
 protected:
  // The base setup runs first because it creates the view. The third participant is given no id,
  // and the tests then find it under the empty one.
  void SetUp() override {
    KivVideoViewClassChatTest::SetUp();
    view->parseEarlyJoinParticipant(json::array(
        {participant("groupchat", "Gus Chat"), participant("non", "Nora Non"), json{{"name", "No Id"}, {"role", "participant"}}}));
  }
  // Adds up the records of every conversation, so a message is noticed whichever key it was filed
  // under.
  size_t storedCount() const {
    size_t n = 0;
    for (const auto& [key, records] : KivSetting::shared().allChatData()) n += records.size();
    return n;
  }
};

// The group's key and the key of a participant whose id is "groupchat" must differ. If they were
// equal, "psst" would appear in the group chat and raise the badge instead of the participant's
// count.
TEST_F(ChatMarkerIdTest, PrivateMessagesFromGroupchatStayPrivateAndCount) {
  receivePrivate("psst", "groupchat");
  EXPECT_EQ(participantWithId("groupchat")->chatCount, 1);
  EXPECT_EQ(view->messageCount, 0);
  openGroupChatFromTheBar();
  EXPECT_TRUE(view->kivChatView->chatList.empty()) << "the group conversation holds no private message";
  tapBack();
  openPrivateChat("groupchat");
  ASSERT_EQ(view->kivChatView->chatList.size(), 1u);
  EXPECT_EQ(view->kivChatView->chatList[0]->message, "psst");
  EXPECT_EQ(participantWithId("groupchat")->chatCount, 0);
}

// The reverse mix-up: with this private chat open, a group message must still count as unseen, so
// messageCount becomes 1 and the panel stays empty.
TEST_F(ChatMarkerIdTest, AGroupMessageIsNotShownInTheOpenPrivateChatWithGroupchat) {
  openPrivateChat("groupchat");
  receiveGroup("to everyone");
  EXPECT_TRUE(view->kivChatView->chatList.empty());
  EXPECT_EQ(view->messageCount, 1);
}

TEST_F(ChatMarkerIdTest, SendingToGroupchatIsAPrivateMessage) {
  openPrivateChat("groupchat");
  sdk->clearCalls();
  sendFromThePanel("just you");
  ASSERT_EQ(sdk->count("sendMessage"), 1u);
  EXPECT_EQ(sdk->last("sendMessage").args, json::array({"just you", false, json::array({"groupchat"})}));
}

// With no chat open the current room is the "none" key. If the id "non" were equal to it, these
// messages would pass for ones already on screen and the count would stay at 0 instead of 2.
TEST_F(ChatMarkerIdTest, MessagesFromNonAreCountedWhileNoChatIsOpen) {
  receivePrivate("one", "non");
  receivePrivate("two", "non");
  EXPECT_EQ(participantWithId("non")->chatCount, 2);
  openPrivateChat("non");
  EXPECT_EQ(view->kivChatView->chatList.size(), 2u);
  EXPECT_EQ(participantWithId("non")->chatCount, 0);
}

// A message without senderId is filed under the unknown-sender key, not under the participant with
// the empty id. It is tried both before that participant's chat opens and while it is open, and
// neither may show it or count it.
TEST_F(ChatMarkerIdTest, MessagesWithoutASenderAreKeptButNeverShownAsTheEmptyIdsOwn) {
  const size_t before = storedCount();
  receive(json::array({json{{"sender", "Someone"}, {"message", "who sent this?"}, {"broadcast", false}}}));
  EXPECT_EQ(storedCount(), before + 1) << "kept for the host";
  openPrivateChat("");
  EXPECT_TRUE(view->kivChatView->chatList.empty());
  receive(json::array({json{{"sender", "Someone"}, {"message", "and this?"}, {"broadcast", false}}}));
  EXPECT_TRUE(view->kivChatView->chatList.empty());
  EXPECT_EQ(participantWithId("")->chatCount, 0);
}

}  // namespace
}  // namespace kiv
