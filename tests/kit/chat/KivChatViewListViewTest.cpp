// The chat panel on its own, on a phone window: placeholder and Send enabling, sending without a
// delegate, the keyboard, back, row heights for ordinary and unusual texts, and lazy heights.
#include "kit/chat/KivChatViewListView.h"

#include <gtest/gtest.h>

#include <cmath>

#include "ChatTestSupport.h"
#include "kit/chat/KivSenderMessageTableViewCell.h"
#include "ui/controls/Font.h"
#include "ui/controls/TextLayout.h"
#include "ui/core/Window.h"
#include "ui/testing/Touch.h"

namespace kiv {
namespace {

using testing::chatRecord;
using testing::textOfLength;

// Callbacks only count or store what they receive and never call back into the panel, so a test
// can tell one close from two and compare the very record pointers it was handed.
class RecordingChatDelegate : public KivChatViewDelegate {
 public:
  void closeChatView() override { ++closes; }
  void sendPrivateMessage(const std::shared_ptr<KivChatModel>& chat) override { privates.push_back(chat); }
  void sendGroupMessage(const std::shared_ptr<KivChatModel>& chat) override { groups.push_back(chat); }
  int closes = 0;
  std::vector<std::shared_ptr<KivChatModel>> privates, groups;
};

// The window comes from SetUp but the panel does not: a test has to call openPanel before
// typeIntoInput or inputBottom, since both dereference the panel. Tests that need different
// records or a missing delegate pass them to openPanel.
class KivChatViewListViewTest : public testing::ChatTest {
 protected:
  void SetUp() override {
    ChatTest::SetUp();
    // The bottom inset of 34 is the one in the expected input position below: 844 - 34 + 5 = 815.
    window = ui::Window::create({390, 844}, {47, 0, 34, 0});
  }
  void TearDown() override {
    // Teardown reverses SetUp: the fixture lets go of the panel and the window first, and the base
    // class resets the shared state last.
    panel.reset();
    window.reset();
    ChatTest::TearDown();
  }

  // As the call view shows it: sized to the window, laid out, its parts made visible.
  void openPanel(const KivChatKey& key, std::vector<std::shared_ptr<KivChatModel>> records = {},
                 bool withDelegate = true) {
    // The panel gets a weak pointer, so the fixture's own shared pointer is what keeps the
    // delegate alive. Without a delegate it gets an empty weak pointer, although the recorder
    // still exists.
    panel = KivChatViewListView::create(key, withDelegate ? std::weak_ptr<KivChatViewDelegate>(delegate)
                                                          : std::weak_ptr<KivChatViewDelegate>());
    panel->setFrame(window->bounds());
    window->addSubview(panel);
    // The main queue gets 0.1 s before the panel's parts are touched. A failed ASSERT here returns
    // from this helper only; the calling test goes on.
    runFor(0.1);
    ASSERT_TRUE(panel->listView);
    panel->listView->setAlpha(1);
    panel->optionView->setAlpha(1);
    panel->backBTN->setAlpha(1);
    // The records go straight into the panel's list and not into the store, so a test can show
    // rows that KivSetting knows nothing of. The table has to be reloaded afterwards to count
    // them.
    panel->chatList = std::move(records);
    panel->listView->reloadData();
    window->layoutIfNeeded();
  }

  void typeIntoInput(const std::string& text) {
    // The tap must come first: it starts editing and takes the placeholder out, so the inserted
    // text is the whole content of the field.
    ASSERT_TRUE(ui::testing::tapView(panel->textView));
    panel->textView->insertText(text);
  }

  double inputBottom() {
    // Pending layout is applied before the frame is read; otherwise the result could be the
    // position from before the last constraint change.
    window->layoutIfNeeded();
    return panel->optionView->frame().maxY();
  }

  std::shared_ptr<RecordingChatDelegate> delegate = std::make_shared<RecordingChatDelegate>();
  std::shared_ptr<ui::Window> window;
  std::shared_ptr<KivChatViewListView> panel;
};

TEST_F(KivChatViewListViewTest, FreshPanelShowsThePlaceholderAndADisabledSend) {
  openPanel(KivChatKey::group());
  EXPECT_EQ(panel->textView->text(), "Enter Message");
  EXPECT_EQ(panel->textView->textColor(), ui::Color::lightGray());
  EXPECT_FALSE(panel->sendButton->isEnabled());
  EXPECT_DOUBLE_EQ(panel->sendButton->alpha(), 0.7);
  EXPECT_EQ(panel->sendButton->currentTitle(), "Send");

  // The placeholder is ordinary text in the field, told apart by its colour, so starting to edit
  // has to both empty the field and switch the colour to black.
  ASSERT_TRUE(ui::testing::tapView(panel->textView));
  EXPECT_EQ(panel->textView->text(), "");
  EXPECT_EQ(panel->textView->textColor(), ui::Color::black());
  // Leaving an empty input puts the placeholder back.
  ui::testing::tap(window, {200, 300});
  EXPECT_EQ(panel->textView->text(), "Enter Message");
  EXPECT_EQ(panel->textView->textColor(), ui::Color::lightGray());
}

TEST_F(KivChatViewListViewTest, SendIsEnabledOnlyByVisibleText) {
  openPanel(KivChatKey::group());
  ASSERT_TRUE(ui::testing::tapView(panel->textView));
  // The disabled cases include a no-break space and an ideographic space, so a check for ASCII
  // blanks alone would fail here. The enabled ones show that blanks and line breaks around a
  // visible character do no harm.
  const std::pair<std::string, bool> cases[] = {
      {" ", false}, {"   \n\t", false}, {"\u00a0\u3000", false}, {"hi", true}, {"  a  ", true}, {"\n\nx\n", true},
  };
  for (const auto& [input, enabled] : cases) {
    SCOPED_TRACE(input);
    // Clearing the field makes each case stand alone; otherwise "hi" would still be there when the
    // padded texts after it are judged.
    panel->textView->setText({});
    panel->textView->insertText(input);
    EXPECT_EQ(panel->sendButton->isEnabled(), enabled);
    EXPECT_DOUBLE_EQ(panel->sendButton->alpha(), enabled ? 1.0 : 0.7);
  }
}

TEST_F(KivChatViewListViewTest, SendingWithoutADelegateStillStoresAndShows) {
  openPanel(KivChatKey::participant("a"), {}, /*withDelegate=*/false);
  typeIntoInput("see you");
  ASSERT_TRUE(ui::testing::tapView(panel->sendButton));

  const auto stored = KivSetting::shared().getChat(KivChatKey::participant("a"));
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0]->message, "see you");
  // For a sent private message senderID holds the other participant's id, the one in the chat's
  // key, and not the id of the local user.
  EXPECT_EQ(stored[0]->senderID, "a");
  EXPECT_EQ(stored[0]->messageType, MessageType::send);
  EXPECT_EQ(panel->listView->numberOfRows(0), 1);
  // After sending, the field is empty and does not show the placeholder.
  EXPECT_EQ(panel->textView->text(), "");
  EXPECT_FALSE(panel->sendButton->isEnabled());
}

TEST_F(KivChatViewListViewTest, InputAreaFollowsTheKeyboard) {
  openPanel(KivChatKey::group(), {chatRecord(MessageType::receive, "hi", "Ada", "a")});
  EXPECT_DOUBLE_EQ(inputBottom(), 844 - 34 + 5);

  ASSERT_TRUE(ui::testing::tapView(panel->textView));  // the keyboard shows
  // Both the rise and the fall of the input area are given 0.3 s of main queue time before the
  // position is read.
  runFor(0.3);
  EXPECT_DOUBLE_EQ(inputBottom(), 844 - ui::Keyboard::kPortraitHeight);
  // The list has to shrink along with the move: its bottom edge stays on the top edge of the input
  // area, so the keyboard hides no rows.
  EXPECT_DOUBLE_EQ(panel->listView->frame().maxY(), panel->optionView->frame().minY());

  ui::testing::tap(window, {200, 300});  // a tap on the panel ends editing
  runFor(0.3);
  EXPECT_FALSE(ui::Keyboard::shared().isVisible());
  EXPECT_DOUBLE_EQ(inputBottom(), 844 - 34 + 5);
}

TEST_F(KivChatViewListViewTest, KeyboardNotificationsWithoutAFrameOrAfterBackChangeNothing) {
  openPanel(KivChatKey::group());
  // The constraint in force is kept, so that the comparison shows whether a notification replaced
  // it with another.
  const auto placement = panel->optionButtomCons;
  auto& center = ui::NotificationCenter::defaultCenter();
  center.post(ui::UIKeyboardWillShowNotification, {}, ui::UserInfo{});
  // Here the frame key is present but holds a number instead of a rectangle, so the handler must
  // check the type as well as the presence of the value.
  center.post(ui::UIKeyboardWillShowNotification, {}, ui::UserInfo{{ui::UIKeyboardFrameEndUserInfoKey, 336.0}});
  EXPECT_EQ(panel->optionButtomCons, placement);

  ASSERT_TRUE(ui::testing::tapView(panel->textView));
  ASSERT_TRUE(ui::testing::tapView(panel->backBTN));  // the input leaves: the keyboard hides
  EXPECT_EQ(delegate->closes, 1);
  EXPECT_EQ(panel->listView->superview(), nullptr);
  EXPECT_EQ(panel->optionView->superview(), nullptr);
  EXPECT_EQ(panel->backBTN->superview(), nullptr);
  // Taken after back has hidden the keyboard, because hiding may itself change the placement. The
  // notification that follows carries a well-formed frame (508 + 336 = 844, the window's bottom),
  // so only the closed state of the panel can make it have no effect.
  const auto afterBack = panel->optionButtomCons;
  center.post(ui::UIKeyboardWillShowNotification, {},
              ui::UserInfo{{ui::UIKeyboardFrameEndUserInfoKey, ui::Rect(0, 508, 390, 336)}});
  runFor(0.3);
  EXPECT_EQ(panel->optionButtomCons, afterBack);
  EXPECT_EQ(panel->subviews().size(), 0u) << panel->describe();
}

TEST_F(KivChatViewListViewTest, LongMessagesGetTallerRows) {
  openPanel(KivChatKey::group(), {chatRecord(MessageType::receive, "word", "Ada", "a"),
                          chatRecord(MessageType::receive, textOfLength(200), "Ada", "a")});
  // A row is the text's height plus 50 points, with the line height rounded up to a whole point.
  // The 200-character text must take at least five such lines.
  const double lineHeight = std::ceil(ui::Font::systemFont(14).lineHeight());
  const double shortRow = panel->listView->rectForRow(ui::IndexPath(0, 0)).height();
  const double longRow = panel->listView->rectForRow(ui::IndexPath(1, 0)).height();
  EXPECT_DOUBLE_EQ(shortRow, lineHeight + 50);
  EXPECT_GE(longRow, 5 * lineHeight + 50);
}

TEST_F(KivChatViewListViewTest, UnusualTextsFitTheirBubbles) {
  std::string unbroken(2000, 'w');
  const std::string texts[] = {
      textOfLength(2000),
      unbroken,
      "\U0001F44B\U0001F3FD hello \U0001F468\u200D\U0001F469\u200D\U0001F467 \U0001F1EB\U0001F1F7",
      "\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD, \u0645\u0631\u062D\u0628\u0627 \u0628\u0643\u0645",
      "first\n\n\n\nlast",
      "<b>not bold</b> &amp; <span foreground=\"red\">plain</span>",
  };
  std::vector<std::shared_ptr<KivChatModel>> records;
  for (const auto& text : texts) records.push_back(chatRecord(MessageType::send, text));
  openPanel(KivChatKey::group(), records);
  for (int row = 0; row < static_cast<int>(records.size()); ++row) {
    SCOPED_TRACE(row);
    // The row is brought on screen and laid out before its cell is requested, as the table does
    // not keep a cell for every row.
    panel->listView->scrollToRow(ui::IndexPath(row, 0), ui::ScrollPosition::top, false);
    window->layoutIfNeeded();
    auto cell = std::dynamic_pointer_cast<KivSenderMessageTableViewCell>(panel->listView->cellForRow(ui::IndexPath(row, 0)));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->Message->text(), KivSenderMessageTableViewCell::shownText(texts[row]));
    const ui::Rect message = cell->Message->frame();
    // The text is measured again at the width the label really got, so a row height computed for
    // some other width would show up as a label that is too short.
    const ui::Size needed = ui::TextLayout::measure(cell->Message->text(), cell->Message->textStyle(), message.width());
    EXPECT_GE(message.height(), needed.height);
    EXPECT_LE(needed.width, message.width());
    EXPECT_LE(cell->holderView->frame().maxY(), cell->bounds().maxY());
  }
}

TEST_F(KivChatViewListViewTest, AMegabyteMessageGetsARowForWhatItShows) {
  const std::string huge(1 << 20, 'W');
  openPanel(KivChatKey::group(), {chatRecord(MessageType::receive, huge, "Ada", "a"), chatRecord(MessageType::send, "after")});
  auto cell = std::dynamic_pointer_cast<KivSenderMessageTableViewCell>(panel->listView->cellForRow(ui::IndexPath(0, 0)));
  ASSERT_TRUE(cell);
  const std::string& shown = cell->Message->text();
  EXPECT_TRUE(shown.ends_with(KivSenderMessageTableViewCell::cutNotice));
  const ui::Rect message = cell->Message->frame();
  EXPECT_GE(message.height(), ui::TextLayout::measure(shown, cell->Message->textStyle(), message.width()).height);
  EXPECT_LE(cell->holderView->frame().maxY(), cell->bounds().maxY());
  // About 2000 characters of 19 points in 270-point lines: far from a megabyte's 80 000 lines.
  EXPECT_LT(panel->listView->rectForRow(ui::IndexPath(0, 0)).height(), 4000);
  // Only the shown text is cut; the record keeps all 1 048 576 characters.
  EXPECT_EQ(panel->chatList[0]->message->size(), huge.size());
}

TEST_F(KivChatViewListViewTest, TenThousandMessagesMeasureOnlyWhatIsNearTheScreen) {
  std::vector<std::shared_ptr<KivChatModel>> records;
  for (int i = 0; i < 10000; ++i) {
    // Types alternate and lengths run from 5 to 124 characters, so rows differ in height and one
    // measured row cannot stand for the rest.
    records.push_back(chatRecord(i % 2 ? MessageType::send : MessageType::receive, textOfLength(static_cast<size_t>(5 + i % 120))));
  }
  openPanel(KivChatKey::group(), records);
  EXPECT_LT(panel->listView->heightQueryCount(), 60u);
  // Jumping to the last row must not measure the thousands of rows skipped on the way; they have
  // to be placed by estimate.
  panel->listView->scrollToRow(ui::IndexPath(9999, 0), ui::ScrollPosition::bottom, false);
  window->layoutIfNeeded();
  EXPECT_LT(panel->listView->heightQueryCount(), 150u);
  EXPECT_LT(panel->listView->createdCellCount(), 40u);
  EXPECT_TRUE(panel->listView->cellForRow(ui::IndexPath(9999, 0)));
}

// The table's estimates come from the summaries the store keeps beside its records: through the
// store's and the panel's appends, erasures, and the history cleaned, every row's estimate is
// the one its record gives, asked one by one or for the whole section.
TEST_F(KivChatViewListViewTest, RowEstimatesFollowTheRecordsThroughAppendsErasuresAndCleaning) {
  openPanel(KivChatKey::group());
  auto& table = *panel->listView;
  const double width = table.bounds().width();
  ASSERT_GT(width, 0);
  auto expectEstimatesOfRecords = [&](const char* state) {
    SCOPED_TRACE(state);
    const auto& list = panel->chatList;
    // Two slots more than there are records, all preset to -1: a slot the panel leaves unwritten
    // fails the comparison, and the first one past the end must come back as 50.
    std::vector<double> all(list.size() + 2, -1);
    panel->estimatedHeightsForRows(table, 0, 0, all);
    for (size_t i = 0; i < list.size(); ++i) {
      SCOPED_TRACE(i);
      // A null record has no text to estimate from, so its row counts as 50 points.
      const double expected = list[i] ? KivChatViewListView::estimatedRowHeight(*list[i], width) : 50;
      EXPECT_DOUBLE_EQ(all[i], expected);
      EXPECT_DOUBLE_EQ(panel->estimatedHeightForRowAt(table, ui::IndexPath(static_cast<int>(i), 0)), expected);
    }
    // Rows past the end, or of another section, have no record.
    EXPECT_DOUBLE_EQ(all[list.size()], 50);
    EXPECT_DOUBLE_EQ(panel->estimatedHeightForRowAt(table, ui::IndexPath(0, 1)), 50);
  };
  auto& store = KivSetting::shared();
  // Ten lengths with three types each, one of them absent, give 30 records; the one without text
  // below makes 31.
  const size_t lengths[] = {0, 3, 40, 41, 200, 599, 600, 601, 5000, 40000};
  for (size_t length : lengths) {
    for (auto type : {std::optional<MessageType>(MessageType::send), std::optional<MessageType>(MessageType::receive),
                      std::optional<MessageType>()}) {
      store.saveGroupChatData(chatRecord(type, textOfLength(length), "Ada", "a"));
    }
  }
  store.saveGroupChatData(chatRecord(MessageType::send, std::nullopt));  // no text at all
  panel->chatList = store.getChat(KivChatKey::group());
  table.reloadData();
  window->layoutIfNeeded();
  expectEstimatesOfRecords("opened over the store");

  // The store and the panel append the same record, as a received message does.
  auto received = chatRecord(MessageType::receive, textOfLength(120), "Ada", "a");
  store.saveGroupChatData(received);
  panel->appendMessage(received);
  EXPECT_TRUE(panel->chatList.isShared());
  expectEstimatesOfRecords("a message received");
  // The panel appends one the store does not hold.
  panel->appendMessage(chatRecord(MessageType::send, textOfLength(700)));
  expectEstimatesOfRecords("a record of the panel's own");

  // The store's list is changed behind the panel: the panel keeps what it had.
  auto& stored = store.chatDatas[KivChatKey::group()];
  // Records 1 to 4 go and a new one enters at the front, so the store's 32 records become 29 and
  // the old record 5 ends up at index 2. Estimates looked up by index in the store's changed data
  // would now be wrong for the panel, which still holds its own 33.
  stored.erase(stored.begin() + 1, stored.begin() + 5);
  stored.insert(stored.begin(), chatRecord(MessageType::send, textOfLength(300)));
  expectEstimatesOfRecords("the store's list changed");
  panel->chatList = store.getChat(KivChatKey::group());
  table.reloadData();
  expectEstimatesOfRecords("reopened after erasures");
  panel->chatList.erase(panel->chatList.begin() + 2);
  // The list is edited directly and the table is not reloaded: the estimates must follow chatList
  // itself, the null record included.
  panel->chatList.push_back(nullptr);
  expectEstimatesOfRecords("a row erased and a null record put in by the panel");

  store.cleanChatHistory();
  panel->chatList = store.getChat(KivChatKey::group());
  table.reloadData();
  expectEstimatesOfRecords("the history cleaned");
  EXPECT_EQ(table.numberOfRows(0), 0);
  // The new record takes index 0 again, so a summary left over from before the cleaning would give
  // it a wrong estimate.
  store.saveGroupChatData(chatRecord(MessageType::receive, textOfLength(50), "Ada", "a"));
  panel->chatList = store.getChat(KivChatKey::group());
  table.reloadData();
  expectEstimatesOfRecords("stored again after cleaning");
}

TEST_F(KivChatViewListViewTest, AppendedMessageIsTheNewLastRowInView) {
  std::vector<std::shared_ptr<KivChatModel>> records;
  // Three rows taller than the table together, so that showing the fourth needs a scroll.
  for (int i = 0; i < 3; ++i) records.push_back(chatRecord(MessageType::receive, textOfLength(900), "Ada", "a"));
  openPanel(KivChatKey::group(), records);
  auto fourth = chatRecord(MessageType::receive, "fourth", "Ada", "a");
  panel->appendMessage(fourth);
  panel->appendMessage(nullptr);  // ignored
  runFor(0.3);
  window->layoutIfNeeded();
  ASSERT_EQ(panel->listView->numberOfRows(0), 4);
  auto cell = std::dynamic_pointer_cast<KivSenderMessageTableViewCell>(panel->listView->cellForRow(ui::IndexPath(3, 0)));
  ASSERT_TRUE(cell);
  // Pointers are compared, so the cell must hold the appended record itself and not one with equal
  // text.
  EXPECT_EQ(cell->chatSendData(), fourth);
  const ui::Rect row = panel->listView->rectForRow(ui::IndexPath(3, 0));
  // The row's bottom edge meets the bottom of the visible area exactly, which shows that the
  // append scrolled to the end and that the row's final height was used.
  EXPECT_DOUBLE_EQ(row.maxY(), panel->listView->contentOffset().y + panel->listView->bounds().height());
}

}  // namespace
}  // namespace kiv
