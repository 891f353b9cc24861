// Message rows: bubble side, colour and width by direction and length, initials, time, reuse, and
// records with missing fields.
#include "kit/chat/KivSenderMessageTableViewCell.h"

#include <glib.h>
#include <gtest/gtest.h>

#include "ChatTestSupport.h"
#include "ui/layout/Constraint.h"

namespace kiv {
namespace {

using testing::chatRecord;
using testing::textOfLength;

constexpr double kRowWidth = 390;

class KivSenderMessageTableViewCellTest : public testing::ChatTest {
 protected:
  std::shared_ptr<KivSenderMessageTableViewCell> rowShowing(const std::shared_ptr<KivChatModel>& record) {
    auto cell = KivSenderMessageTableViewCell::create(ui::CellStyle::default_, "cellId");
    cell->setFrame({0, 0, kRowWidth, 100});
    cell->setChatSendData(record);
    cell->layoutIfNeeded();
    return cell;
  }
};

struct BubbleCase {
  std::string text;
  MessageType type;
  double width;
};

TEST_F(KivSenderMessageTableViewCellTest, BubbleWidthFollowsTheCharacterCountAndDirection) {
  // A combining accent and a family emoji are one character each; bytes would count far more.
  std::string accented;
  for (int i = 0; i < 20; ++i) accented += "e\u0301";
  std::string families;
  for (int i = 0; i < 12; ++i) families += "\U0001F468\u200D\U0001F469\u200D\U0001F467";
  const BubbleCase cases[] = {
      {textOfLength(5), MessageType::send, 120},      {textOfLength(10), MessageType::receive, 120},
      {textOfLength(11), MessageType::receive, 110},  {textOfLength(20), MessageType::receive, 200},
      {textOfLength(39), MessageType::send, 312},     {textOfLength(40), MessageType::send, 320},
      {textOfLength(41), MessageType::send, 300},     {textOfLength(39), MessageType::receive, 312},
      {textOfLength(40), MessageType::receive, 300},  {textOfLength(41), MessageType::receive, 300},
      {accented, MessageType::send, 200},             {families, MessageType::receive, 120},
      {textOfLength(2000), MessageType::send, 300},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.size());
    auto cell = rowShowing(chatRecord(c.type, c.text));
    EXPECT_DOUBLE_EQ(cell->holderView->frame().width(), c.width);
  }
}

TEST_F(KivSenderMessageTableViewCellTest, SentBubbleIsLightOnTheRightReceivedDarkOnTheLeft) {
  auto sent = rowShowing(chatRecord(MessageType::send, "hello"));
  EXPECT_EQ(sent->nameLabel->frame(), ui::Rect(kRowWidth - 70, 5, 60, 60));
  EXPECT_DOUBLE_EQ(sent->holderView->frame().maxX(), kRowWidth - 80);
  EXPECT_EQ(sent->holderView->backgroundColor(), ui::Color::lightGray().withAlpha(0.8));
  EXPECT_EQ(sent->nameLabel->text(), "ME");

  auto received = rowShowing(chatRecord(MessageType::receive, textOfLength(20), "John Smith", "a"));
  EXPECT_EQ(received->nameLabel->frame(), ui::Rect(10, 5, 60, 60));
  EXPECT_EQ(received->holderView->frame(), ui::Rect(80, 5, 200, 90));
  EXPECT_EQ(received->holderView->backgroundColor(), ui::Color::darkGray().withAlpha(0.8));
  EXPECT_EQ(received->nameLabel->text(), "JS");
}

TEST_F(KivSenderMessageTableViewCellTest, TimeSitsAboveTheTextInsideTheBubble) {
  auto cell = rowShowing(chatRecord(MessageType::receive, "hello", "Bob", "b", testing::localTime(9, 7)));
  EXPECT_EQ(cell->date->text(), "09:07");
  // Bubble (80, 5, 120, 90): time 5 below its top and 20 high, text 5 below the time and 5 above
  // the bubble's bottom; 20 in from the left and 10 from the right on the received side.
  EXPECT_EQ(cell->date->frame(), ui::Rect(20, 5, 90, 20));
  EXPECT_EQ(cell->Message->frame(), ui::Rect(20, 30, 90, 55));
  EXPECT_EQ(cell->Message->text(), "hello");
}

TEST_F(KivSenderMessageTableViewCellTest, AReusedRowKeepsOnlyTheCurrentLayout) {
  auto cell = rowShowing(chatRecord(MessageType::send, textOfLength(40)));
  cell->prepareForReuse();
  cell->setChatSendData(chatRecord(MessageType::receive, textOfLength(40), "Ada Lovelace", "a"));
  cell->layoutIfNeeded();
  EXPECT_EQ(cell->nameLabel->frame(), ui::Rect(10, 5, 60, 60));
  EXPECT_EQ(cell->holderView->frame(), ui::Rect(80, 5, 300, 90));
  EXPECT_EQ(cell->holderView->backgroundColor(), ui::Color::darkGray().withAlpha(0.8));
  // The disc's top, left, width and height, and the bubble's left edge tied to it; nothing of the
  // sent layout (a right edge pinned to the row) is left.
  const auto discConstraints = cell->nameLabel->constraintsAffecting();
  EXPECT_EQ(discConstraints.size(), 5u) << cell->describe();
  for (const auto& c : discConstraints) {
    EXPECT_FALSE(c->firstItem() == cell->nameLabel.get() && c->first().attribute == ui::Attribute::right)
        << c->describe();
  }
}

// A row reused through a run of records (same side, other side, a row height of its own, a
// cleared row between) places everything where a fresh row for the same record does, and holds
// as many constraints.
TEST_F(KivSenderMessageTableViewCellTest, AReusedRowIsLaidOutAsAFreshRowForEachRecord) {
  struct Step {
    std::optional<MessageType> type;
    size_t length;
    double height;
  };
  const Step steps[] = {{MessageType::send, 5, 100},    {MessageType::send, 30, 120},   {MessageType::receive, 40, 90},
                        {MessageType::receive, 12, 140}, {std::nullopt, 41, 100},        {MessageType::send, 40, 70},
                        {MessageType::receive, 200, 160}, {MessageType::send, 1, 100}};
  auto reused = KivSenderMessageTableViewCell::create(ui::CellStyle::default_, "cellId");
  auto constraintsOf = [](KivSenderMessageTableViewCell& cell) {
    size_t count = 0;
    for (ui::View* v : {static_cast<ui::View*>(cell.nameLabel.get()), static_cast<ui::View*>(cell.holderView.get()),
                        static_cast<ui::View*>(cell.date.get()), static_cast<ui::View*>(cell.Message.get())})
      count += v->constraintsAffecting().size();
    return count;
  };
  int n = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(::testing::Message() << "step " << n);
    auto record = chatRecord(step.type, textOfLength(step.length), n % 2 ? "Ada Lovelace" : "M E");
    if (n == 4) {
      reused->setChatSendData(nullptr);  // a cleared row in between
      reused->layoutIfNeeded();
    }
    reused->prepareForReuse();
    reused->setFrame({0, 0, kRowWidth, step.height});
    reused->setChatSendData(record);
    reused->layoutIfNeeded();

    auto fresh = KivSenderMessageTableViewCell::create(ui::CellStyle::default_, "cellId");
    fresh->setFrame({0, 0, kRowWidth, step.height});
    fresh->setChatSendData(record);
    fresh->layoutIfNeeded();
    EXPECT_EQ(reused->nameLabel->frame(), fresh->nameLabel->frame());
    EXPECT_EQ(reused->holderView->frame(), fresh->holderView->frame());
    EXPECT_EQ(reused->date->frame(), fresh->date->frame());
    EXPECT_EQ(reused->Message->frame(), fresh->Message->frame());
    EXPECT_EQ(reused->holderView->backgroundColor(), fresh->holderView->backgroundColor());
    EXPECT_EQ(constraintsOf(*reused), constraintsOf(*fresh));
    ++n;
  }
}

TEST_F(KivSenderMessageTableViewCellTest, InitialsTakeTheFirstCharacterOfTheFirstTwoParts) {
  const std::pair<std::string, std::string> cases[] = {
      {"M E", "ME"},      {"anna maria lee", "AM"}, {"Bob", "B"},          {"", ""},
      {"a  b", "A"},      {" x y", "X"},            {"élodie durand", "ÉD"}, {"\U0001F600 smile", "\U0001F600S"},
  };
  for (const auto& [name, initials] : cases) {
    EXPECT_EQ(KivSenderMessageTableViewCell::initials(name), initials) << name;
  }
}

TEST_F(KivSenderMessageTableViewCellTest, ARecordWithoutFieldsShowsAnEmptyReceivedRow) {
  auto cell = rowShowing(chatRecord(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt));
  EXPECT_EQ(cell->nameLabel->text(), "");
  EXPECT_EQ(cell->date->text(), "");
  EXPECT_EQ(cell->Message->text(), "");
  EXPECT_EQ(cell->holderView->frame(), ui::Rect(80, 5, 120, 90));

  cell->setChatSendData(nullptr);
  cell->layoutIfNeeded();
  EXPECT_EQ(cell->chatSendData(), nullptr);
  EXPECT_EQ(cell->Message->text(), "");
}

}  // namespace
}  // namespace kiv

namespace kiv {
namespace {

// A message of any length: the row shows its start, cut between characters, and says it is cut;
// the record keeps it whole.
TEST_F(KivSenderMessageTableViewCellTest, AVeryLongMessageIsCutInTheRowAndKeptWholeInTheRecord) {
  std::string accents;
  while (accents.size() < 100000) accents += "e\xCC\x81";
  std::string marks = "a";
  while (marks.size() < 100000) marks += "\xCC\x81";
  const std::string invalid = std::string(150000, 'W') + "\xC3";
  const std::string& notice = KivSenderMessageTableViewCell::cutNotice;
  for (const std::string& text : {std::string(1 << 20, 'W'), accents, marks, invalid}) {
    auto record = chatRecord(MessageType::receive, text);
    auto cell = rowShowing(record);
    const std::string& shown = cell->Message->text();
    SCOPED_TRACE(shown.substr(0, 8));
    EXPECT_LE(shown.size(), KivSenderMessageTableViewCell::shownBytes + notice.size());
    ASSERT_TRUE(shown.ends_with(notice));
    const std::string start = shown.substr(0, shown.size() - notice.size());
    EXPECT_TRUE(g_utf8_validate(start.data(), static_cast<gssize>(start.size()), nullptr));
    EXPECT_TRUE(text.starts_with(start) || text == invalid);
    EXPECT_EQ(record->message->size(), text.size());
    EXPECT_DOUBLE_EQ(cell->holderView->frame().width(), 300);
  }
  // Characters are kept whole where they can be: each accented e with its accent.
  const std::string shownAccents = KivSenderMessageTableViewCell::shownText(accents);
  EXPECT_TRUE(shownAccents.substr(0, shownAccents.size() - notice.size()).ends_with("e\xCC\x81"));
  // Up to the limit, the whole text and no notice.
  const std::string atLimit(KivSenderMessageTableViewCell::shownBytes, 'W');
  EXPECT_EQ(KivSenderMessageTableViewCell::shownText(atLimit), atLimit);
}

}  // namespace
}  // namespace kiv
