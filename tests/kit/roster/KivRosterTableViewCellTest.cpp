// The participant and moderator rows on their own: initials, configuration from the record, the
// layout of a 70-point row, and touches with no panel behind them.
#include <gtest/gtest.h>

#include "RosterTestSupport.h"
#include "kit/roster/KivModeratorTableViewCell.h"
#include "kit/roster/KivParticipantTableViewCell.h"
#include "tests/support/CaseName.h"

namespace kiv::testing {
namespace {

struct InitialsCase {
  std::optional<std::string> name;
  std::string initials;
};

class InitialsTest : public ::testing::TestWithParam<InitialsCase> {};

TEST_P(InitialsTest, FirstLettersOfTheFirstTwoWords) {
  EXPECT_EQ(KivRosterTableViewCell::initials(GetParam().name), GetParam().initials)
      << "name: " << GetParam().name.value_or("<none>");
}

// The name is split at single spaces and only the first two parts count. "a  b" has an empty
// second part and gives "A", " lead" has an empty first part and gives "L", and "ada byron king"
// loses its third word. Letters beyond ASCII are raised to upper case too, and bytes that are not
// valid UTF-8 add nothing, so "\xff\xfe x" still gives "X".
INSTANTIATE_TEST_SUITE_P(Names, InitialsTest,
                         ::testing::Values(InitialsCase{"john smith", "JS"}, InitialsCase{"anna", "A"},
                                           InitialsCase{"M E", "ME"}, InitialsCase{"a  b", "A"},
                                           InitialsCase{"ada byron king", "AB"}, InitialsCase{" lead", "L"},
                                           InitialsCase{"", ""}, InitialsCase{std::nullopt, ""},
                                           InitialsCase{"élodie ängström", "ÉÄ"}, InitialsCase{"\xff\xfe x", "X"}),
                         [](const auto& info) { return info.param.name ? kiv::testing::caseName(*info.param.name) : "absent"; });

Record record(const std::string& id, const std::string& name, bool audioMuted, bool videoMuted, int64_t chatCount) {
  auto r = KivParticipantModelObject::create();
  r->clientId = id;
  r->name = name;
  r->role = "participant";
  r->isAudioMuted = audioMuted;
  r->isVideoMuted = videoMuted;
  r->chatCount = chatCount;
  return r;
}

TEST(RosterRowTest, AssigningARecordConfiguresTheRow) {
  auto cell = KivModeratorTableViewCell::create(ui::CellStyle::default_, "cellId");
  cell->setUserData(record("p", "john smith", true, false, 3));
  EXPECT_EQ(cell->nameLabel->text(), "JS");
  EXPECT_TRUE(cell->audioButton->isSelected());
  EXPECT_FALSE(cell->videoButton->isSelected());
  EXPECT_FALSE(cell->messageCountLabel->isHidden());
  EXPECT_EQ(cell->messageCountLabel->text(), "3");

  // The second record reverses both flags and has no unread messages, so a value left over from
  // the first one would show. Assigning the record has to set each of these states, including
  // switching them off.
  cell->setUserData(record("q", "anna", false, true, 0));  // reused for another record
  EXPECT_EQ(cell->nameLabel->text(), "A");
  EXPECT_FALSE(cell->audioButton->isSelected());
  EXPECT_TRUE(cell->videoButton->isSelected());
  EXPECT_TRUE(cell->messageCountLabel->isHidden());
}

TEST(RosterRowTest, RowLayoutDiffersOnlyInTheStackMargins) {
  struct Case {
    std::shared_ptr<KivRosterTableViewCell> cell;
    double stackLeft, stackRight;
  };
  // In a row 370 wide the moderator's stack runs from 100 to 350, a width of 250, and the
  // participant's from 120 to 330, a width of 210. The right margins are thus 20 and 40.
  for (auto c : {Case{KivModeratorTableViewCell::create(ui::CellStyle::default_, "cellId"), 100, 350},
                 Case{KivParticipantTableViewCell::create(ui::CellStyle::default_, "cellId"), 120, 330}}) {
    c.cell->setFrame({0, 0, 370, 70});
    c.cell->layoutIfNeeded();
    EXPECT_EQ(c.cell->nameLabel->frame(), ui::Rect(20, 5, 60, 60)) << c.cell->className();
    EXPECT_EQ(c.cell->nameLabel->cornerRadius(), 30);
    EXPECT_EQ(c.cell->buttonStack->frame(), ui::Rect(c.stackLeft, 15, c.stackRight - c.stackLeft, 40)) << c.cell->className();
    // The counter is a child of the chat button, so it leaves the row together with that button
    // and needs no hiding of its own there.
    EXPECT_EQ(c.cell->messageCountLabel->superview(), c.cell->chatButton);
    EXPECT_EQ(c.cell->chatButton->subviews().front(), c.cell->messageCountLabel) << "behind the button's image";
    EXPECT_EQ(c.cell->messageCountLabel->frame(), ui::Rect(25, -10, 30, 30));
    EXPECT_EQ(c.cell->audioButton->imageView()->contentMode(), ui::ContentMode::aspectFill);
  }
}

TEST(RosterRowTest, ALeftOutButtonLeavesTheStackAndTheOthersSpreadOut) {
  auto cell = KivModeratorTableViewCell::create(ui::CellStyle::default_, "cellId");
  cell->setFrame({0, 0, 370, 70});
  cell->showButtons(true, true, false, true);
  cell->layoutIfNeeded();
  EXPECT_FALSE(cell->chatButton->superview());
  // Frames are relative to the stack, so its end is 350 - 100 = 250 and not 350. Three buttons
  // still fill the full width.
  EXPECT_EQ(cell->disconnectButton->frame().maxX(), 250) << "the last button ends at the stack's end";
  // The chat button must return to its place between video and disconnect, not to the end of the
  // stack where a plain append would put it.
  cell->showButtons(true, true, true, true);
  EXPECT_EQ(cell->buttonStack->arrangedSubviews(),
            (std::vector<std::shared_ptr<ui::View>>{cell->audioButton, cell->videoButton, cell->chatButton,
                                                    cell->disconnectButton}));
}

TEST(RosterRowTest, TouchesWithoutAPanelAreIgnored) {
  auto moderatorRow = KivModeratorTableViewCell::create(ui::CellStyle::default_, "cellId");
  auto participantRow = KivParticipantTableViewCell::create(ui::CellStyle::default_, "cellId");
  moderatorRow->setUserData(record("p", "Pat", false, false, 0));
  // The participant row's audio and video buttons are left out of the loop because they have no
  // targets, as checked below. That row has not been given a record either, so its chat and
  // disconnect buttons must cope with both a missing panel and a missing record.
  for (const auto& button : {moderatorRow->audioButton, moderatorRow->videoButton, moderatorRow->chatButton,
                             moderatorRow->disconnectButton, participantRow->chatButton, participantRow->disconnectButton}) {
    button->sendActions(ui::ControlEvent::touchDown);
  }
  EXPECT_EQ(moderatorRow->audioButton->targetCount(ui::ControlEvent::touchDown), 1u);
  EXPECT_EQ(participantRow->audioButton->targetCount(), 0u) << "a participant's row only shows the mute states";
  EXPECT_EQ(participantRow->chatButton->targetCount(ui::ControlEvent::touchDown), 1u);
}

}  // namespace
}  // namespace kiv::testing
