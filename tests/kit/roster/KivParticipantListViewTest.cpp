// The participant panel as a user meets it: opened from the top bar, its sections and rows, the
// button rule, the moderator and own-row actions, and how it follows (and stops following) the
// roster.
#include "kit/roster/KivParticipantListView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "RosterTestSupport.h"
#include "kit/roster/KivModeratorTableViewCell.h"
#include "kit/roster/KivParticipantTableViewCell.h"
#include "tests/support/CaseName.h"
#include "ui/core/Log.h"

namespace kiv::testing {
namespace {

using nlohmann::json;

// Drives the participant panel through a call view wired to an SDK double, and checks both
// directions of traffic. SDK events enter through the view's callbacks, change its roster and
// reach the open panel as notifications; touches on rows travel back and show up as recorded SDK
// commands. Slides, fades and row updates take time, so tests step through it with runFor before
// they look at rows. Row positions count within a section, 0 for moderators and 1 for
// participants, and so differ from positions in the roster. Later fixtures derive from this one to
// run the same setup over tables of cases.
class ParticipantPanelTest : public RosterTest {
 protected:
  // "me" plus two participants, p1 and p2, in a group room.
  std::shared_ptr<KivParticipantListView> openAs(const std::string& role, std::vector<json> users = {}) {
    // The role goes to the record of "me" as well as to the join. A moderator therefore gets "me"
    // in section 0 with p1 and p2 at rows 0 and 1 of section 1, while a participant gets all three
    // in section 1 with "me" at row 0. A caller that passes its own users sets the record's role
    // itself, and it may differ from the viewer's.
    if (users.empty()) users = {participant("me", "Mia Ewing", role), participant("p1", "Pat One"), participant("p2", "Pam Two")};
    joinAs(role, std::move(users));
    auto panel = openPanel();
    // Checked without stopping, since a fatal assertion cannot be used in a function that returns
    // a value. A test that gets an empty panel carries on with it.
    EXPECT_TRUE(panel && panel->listView);
    return panel;
  }

  // Reads the title from the header's first subview, which has to be a label. The bracketed texts
  // stand in for a missing header or label, so a comparison fails with a readable message where a
  // null pointer would crash the run.
  static std::string header(const KivParticipantListView& panel, int section) {
    auto view = panel.listView->headerView(section);
    if (!view || view->subviews().empty()) return "<no header>";
    auto label = std::dynamic_pointer_cast<ui::Label>(view->subviews()[0]);
    return label ? label->text() : "<no label>";
  }

  // Collects the name label of each row from top to bottom, which holds initials such as "PO" for
  // Pat One. A row without a cell adds a placeholder, so the result keeps one entry per row and
  // later rows stay at their own index.
  static std::vector<std::string> initialsIn(const KivParticipantListView& panel, int section) {
    std::vector<std::string> out;
    for (int r = 0; r < panel.listView->numberOfRows(section); ++r) {
      auto cell = row(panel, section, r);
      out.push_back(cell ? cell->nameLabel->text() : "<no cell>");
    }
    return out;
  }
};

// Two timelines run from the tap. The panel's frame widens from 0 to 390 over 1 s, while the table
// is created at 0.1 s with alpha 0 and starts to fade in at 0.5 s.
TEST_F(ParticipantPanelTest, TheUserListButtonSlidesThePanelInAndThenRevealsTheTable) {
  joinAs("moderator", {participant("me", "Me", "moderator")});
  ASSERT_TRUE(ui::testing::tapView(topButton(TopOptions::userList)));
  auto panel = view->kivparticipantView;
  ASSERT_TRUE(panel);
  // Taken right after the tap, before any time is stepped, so the presentation values below can be
  // asked for at offsets from the start of the slide.
  const double start = ui::now();
  EXPECT_EQ(view->subviews().back(), panel) << "in front of the call";
  // The frame holds the final value as soon as the animation starts; what is on screen at a given
  // moment comes from presentationFrame.
  EXPECT_EQ(panel->frame(), ui::Rect(0, 0, 390, 844));
  EXPECT_EQ(panel->presentationFrame(start).width(), 0);
  EXPECT_GT(panel->presentationFrame(start + 0.5).width(), 0);
  EXPECT_LT(panel->presentationFrame(start + 0.5).width(), 390);
  EXPECT_EQ(panel->presentationFrame(start + 1.0), ui::Rect(0, 0, 390, 844));
  EXPECT_EQ(panel->backgroundColor(), ui::Color::gray().withAlpha(0.7));

  // Steps to just before and then exactly onto the 0.1 s mark, which pins the moment the table
  // appears and not merely that it appears.
  runFor(0.09);
  EXPECT_FALSE(panel->listView);
  runFor(0.01);
  ASSERT_TRUE(panel->listView);
  EXPECT_EQ(panel->listView->alpha(), 0);
  runFor(0.39);
  EXPECT_EQ(panel->listView->alpha(), 0) << "the fade starts 0.5 s after the slide";
  runFor(0.01);
  // Like the frame, alpha jumps to its end value when the fade begins. At 0.8 s the presented
  // alpha is still below 1, and by 1.25 s it has arrived.
  EXPECT_EQ(panel->listView->alpha(), 1);
  EXPECT_LT(panel->listView->presentationAlpha(start + 0.8), 1);
  EXPECT_EQ(panel->listView->presentationAlpha(start + 1.25), 1);

  window->layoutIfNeeded();
  // The height works out to 763: the bottom edge lies at 844 - 34 + 1 = 811 and the top at 48. The
  // width is 390 - 20 = 370.
  EXPECT_EQ(panel->listView->frame(), ui::Rect(1, 48, 370, 844 - 34 + 1 - 48)) << "inside the safe area, 20 narrower";
  EXPECT_EQ(panel->listView->style(), ui::TableViewStyle::grouped);
}

// Up to a panel width of 400 the table is 20 narrower, so 320 gives 300 and 400 gives 380. From
// 401 on it stays at 350, which means the table gets narrower as the panel crosses the limit. The
// cases sit on both sides of that step.
TEST_F(ParticipantPanelTest, TableWidthFollowsThePanelWidth) {
  struct Case {
    double panelWidth, tableWidth;
  };
  for (auto c : {Case{320, 300}, Case{400, 380}, Case{401, 350}, Case{430, 350}}) {
    auto panel = KivParticipantListView::create({}, {}, "participant", "me");
    // The frame is set before the 0.1 s wait, so the panel already has its width when the table is
    // created.
    panel->setFrame({0, 0, c.panelWidth, 600});
    runFor(0.1);
    ASSERT_TRUE(panel->listView);
    panel->layoutIfNeeded();
    EXPECT_EQ(panel->listView->frame().width(), c.tableWidth) << "panel " << c.panelWidth;
  }
}

// Replaces the fixture's view with one created from a null second argument. Asking for the user
// list must then leave the panel pointer empty.
TEST_F(ParticipantPanelTest, NoRoomNoPanel) {
  view = KivVideoViewClass::create("room-token", nullptr);
  window->addSubview(view);
  view->setFrame(window->bounds());
  view->didTapUserList();
  EXPECT_FALSE(view->kivparticipantView);
}

// The roster mixes the roles on purpose: "me" is second in it but first in section 0, and p2 is
// fourth but at row 1 of section 1. The record with the empty role counts towards the list of 4
// but towards neither header.
TEST_F(ParticipantPanelTest, SectionsGroupByRoleUnderHeadersWithTheirCounts) {
  auto panel = openAs("moderator", {participant("p1", "Pat One"), participant("me", "Mia Ewing", "moderator"),
                                    participant("x", "Xavier Nobody", ""), participant("p2", "Pam Two", "participant", true)});
  EXPECT_EQ(header(*panel, 0), "1 Moderator's");
  EXPECT_EQ(header(*panel, 1), "2 Participant's");
  EXPECT_EQ(initialsIn(*panel, 0), std::vector<std::string>{"ME"});
  EXPECT_EQ(initialsIn(*panel, 1), (std::vector<std::string>{"PO", "PT"}));
  EXPECT_EQ(panel->participantList.size(), 4u) << "a record with no known role is held, not shown";
  // A selected audio button stands for muted audio. Only p2 was listed with its audio muted, so
  // row 1 is selected and row 0 is not.
  EXPECT_TRUE(row(*panel, 1, 1)->audioButton->isSelected());
  EXPECT_FALSE(row(*panel, 1, 0)->audioButton->isSelected());
  // An IndexPath takes the row first and the section second, so this is row 0 of the participants.
  EXPECT_EQ(panel->listView->rectForRow(ui::IndexPath(0, 1)).height(), 70);
  EXPECT_EQ(panel->listView->rectForHeader(0).height(), 40);
}

// Sends two joins back to back and later two departures, with one record of each pair having no
// section. Such a record must change the held list without inserting or deleting a row, or the
// table's row counts would no longer match its updates.
TEST_F(ParticipantPanelTest, HeadersFollowJoinsAndDepartures) {
  auto panel = openAs("moderator");
  // The table reports inconsistent updates as warnings, so an empty capture at the end shows that
  // the row changes agreed with the row counts. The capture starts after the opening and covers
  // just the events below.
  ui::log::ScopedLogCapture log(ui::log::Level::warn);
  view->roomUserDidJoined(sdk->room(), userEvent(participant("m2", "Mo Two", "moderator")));
  view->roomUserDidJoined(sdk->room(), userEvent(participant("n", "No Role", "")));  // listed, not shown
  runFor(0.3);
  EXPECT_EQ(header(*panel, 0), "2 Moderator's");
  EXPECT_EQ(header(*panel, 1), "2 Participant's");
  EXPECT_EQ(initialsIn(*panel, 0), (std::vector<std::string>{"ME", "MT"}));

  // The record to drop is found by its id; the event carries an empty name.
  view->roomUserDidDisconnected(sdk->room(), userEvent(participant("p1", "")));
  view->roomUserDidDisconnected(sdk->room(), userEvent(participant("n", "")));
  runFor(0.3);
  EXPECT_EQ(header(*panel, 1), "1 Participant's");
  EXPECT_EQ(initialsIn(*panel, 1), std::vector<std::string>{"PT"});
  // Five records were held after the joins (me, p1, p2, m2 and n), and p1 and n have left.
  EXPECT_EQ(panel->participantList.size(), 3u);
  EXPECT_EQ(panel->listView->numberOfRows(0), 2);
  EXPECT_EQ(panel->listView->numberOfRows(1), 1);
  EXPECT_TRUE(log.lines().empty()) << "the table found every update consistent";
}

// p2 is third in the roster but at row 1 of its section, because m1 comes before it and belongs to
// the moderators. Reloading by roster position would pick a row that section 1 does not have.
TEST_F(ParticipantPanelTest, AMuteChangeReloadsThatRecordsRow) {
  auto panel = openAs("moderator", {participant("m1", "Mo One", "moderator"), participant("p1", "Pat One"),
                                    participant("p2", "Pam Two"), participant("me", "Me", "moderator")});
  ui::log::ScopedLogCapture log(ui::log::Level::warn);
  // The event carries both mute states, and both buttons of the row follow it although the
  // callback is the one for audio.
  view->streamDidRemoteStreamAudioMute(sdk->stream(), muteEvent(participant("p2", "Pam Two", "participant", true, true)));
  runFor(0.3);
  EXPECT_TRUE(row(*panel, 1, 1)->audioButton->isSelected());
  EXPECT_TRUE(row(*panel, 1, 1)->videoButton->isSelected());
  EXPECT_FALSE(row(*panel, 1, 0)->audioButton->isSelected());

  // An update naming a record with no known role, or one the panel never held, reloads nothing.
  auto stranger = KivParticipantModelObject::create();
  // Has a valid role and thus a section, but no place in the panel's list, so there is no row to
  // look up.
  stranger->clientId = "zz";
  stranger->role = "participant";
  ui::NotificationCenter::defaultCenter().post(UserUpdateNotification, stranger);
  // The notification's object can hold a value of another type, and an observer has to check for
  // that before it uses the object as a record.
  ui::NotificationCenter::defaultCenter().post(UserUpdateNotification, std::string("not a record"));
  runFor(0.3);
  EXPECT_TRUE(log.lines().empty());
}

// Sends several events without stepping time between them, so the panel has to find the right rows
// while earlier changes are still being carried out. The length and the mix of roles keep roster
// positions and row numbers far apart.
TEST_F(ParticipantPanelTest, EventsRightAfterOpeningALongMixedRosterFindTheirRows) {
  // Moderators, participants and records of no known role interleaved; one id listed twice.
  std::vector<json> users{participant("me", "Me", "moderator")};
  for (int i = 0; i < 300; ++i) {
    // The empty role is tested first and wins where both rules match: 10 leaves 3 when divided by
    // 7, so u10 has no role although 10 is a multiple of 5. u12 and u201 match neither rule and
    // become participants.
    const std::string role = i % 7 == 3 ? "" : i % 5 == 0 ? "moderator" : "participant";
    users.push_back(participant("u" + std::to_string(i), "User " + std::to_string(i), role));
  }
  // Gives u12 a second record in the other section, so that one id stands for a row in each.
  users.push_back(participant("u12", "User Twelve Again", "moderator"));
  auto panel = openAs("moderator", users);
  ASSERT_TRUE(panel && panel->listView);
  // Each section holds the roster's records of its role, in roster order.
  for (int section = 0; section < 2; ++section) {
    // Compares raw pointers, so the section must hold the very records of the roster in the same
    // order, not equal copies.
    std::vector<const KivParticipantModelObject*> expected, shown;
    for (const auto& r : view->participantList)
      if (KivParticipantListView::sectionOf(r->role) == section) expected.push_back(r.get());
    for (const auto& r : panel->sectionRecords(section)) shown.push_back(r.get());
    EXPECT_EQ(shown, expected) << "section " << section;
    EXPECT_EQ(panel->listView->numberOfRows(section), static_cast<int>(expected.size()));
  }
  ui::log::ScopedLogCapture log(ui::log::Level::warn);
  // A mute change of the 200th participant; both u12 leave (the participant first, then the
  // moderator) and a moderator joins.
  const auto& participants = panel->sectionRecords(1);
  // Looks up the row of u201 instead of computing it, since the records without a role and the
  // moderators before it take no row in this section.
  const auto muted = std::find_if(participants.begin(), participants.end(),
                                  [](const auto& r) { return r->clientId == "u201"; });
  ASSERT_NE(muted, participants.end());
  // Kept as a number because the departures below remove records, and an iterator into the list
  // may not survive that.
  const int mutedRow = static_cast<int>(muted - participants.begin());
  const size_t moderatorsBefore = panel->sectionRecords(0).size();
  view->streamDidRemoteStreamAudioMute(sdk->stream(), muteEvent(participant("u201", "User 201", "participant", true)));
  view->roomUserDidDisconnected(sdk->room(), userEvent(participant("u12", "")));
  // The same event a second time. The first one took away the earlier record of u12, the
  // participant, so this one reaches the moderator appended at the end.
  view->roomUserDidDisconnected(sdk->room(), userEvent(participant("u12", "")));
  view->roomUserDidJoined(sdk->room(), userEvent(participant("late", "Late Comer", "moderator")));
  runFor(0.3);
  // One moderator left and one joined, so the count is unchanged, while the last entry is now the
  // newcomer.
  EXPECT_EQ(panel->sectionRecords(0).size(), moderatorsBefore);
  EXPECT_EQ(panel->sectionRecords(0).back()->clientId, "late");
  for (int section = 0; section < 2; ++section)
    for (const auto& r : panel->sectionRecords(section)) EXPECT_NE(r->clientId, "u12");
  // The participant u12 stood above u201, so its departure moves u201 up by one row.
  EXPECT_EQ(panel->sectionRecords(1)[static_cast<size_t>(mutedRow - 1)]->clientId, "u201");
  for (int section = 0; section < 2; ++section)
    EXPECT_EQ(panel->listView->numberOfRows(section), static_cast<int>(panel->sectionRecords(section).size()));
  EXPECT_TRUE(log.lines().empty()) << "the table found every update consistent";
}

// Which buttons each row shows, and which of them act, for the four cases of the button rule.
struct RuleCase {
  // The role the viewer joins with. It decides the kind of cell and is independent of the role in
  // the roster record.
  const char* viewer;
  bool ownRow;
  bool audio, video, chat, disconnect;  // shown
  bool mediaActs;                       // audio and video report a touch
  // Lets GoogleTest print a failing case in words instead of as raw bytes.
  friend void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.viewer << (c.ownRow ? ", own row" : ", other row"); }
};

class ButtonRuleTest : public ParticipantPanelTest, public ::testing::WithParamInterface<RuleCase> {};

// Checks three things for a row: which kind of cell it is, which buttons it holds and in what
// order, and whether its media buttons lead to a command.
TEST_P(ButtonRuleTest, RowsShowTheirCasesButtons) {
  const auto& p = GetParam();
  // "me" is listed as a participant even when the viewer joins as a moderator. Both rows then land
  // in section 1 for all cases, own row first, and the index below needs no case of its own.
  auto panel = openAs(p.viewer, {participant("me", "Mia Ewing", "participant"), participant("p1", "Pat One")});
  auto cell = row(*panel, 1, p.ownRow ? 0 : 1);
  ASSERT_TRUE(cell);
  EXPECT_EQ(std::string(p.viewer) == "moderator", static_cast<bool>(std::dynamic_pointer_cast<KivModeratorTableViewCell>(cell)));

  std::vector<std::shared_ptr<ui::View>> expected;
  const std::pair<std::shared_ptr<ui::Button>, bool> buttons[] = {
      {cell->audioButton, p.audio}, {cell->videoButton, p.video}, {cell->chatButton, p.chat}, {cell->disconnectButton, p.disconnect}};
  // Builds the expected stack in the order audio, video, chat, disconnect. A button that is left
  // out must have no superview at all, so hiding it in place would not pass.
  for (const auto& [button, shownHere] : buttons) {
    if (shownHere) expected.push_back(button);
    EXPECT_EQ(static_cast<bool>(button->superview()), shownHere) << "a button left out is not in the row";
  }
  EXPECT_EQ(cell->buttonStack->arrangedSubviews(), expected);

  sdk->clearCalls();
  // The touch is taken by the button even where it has no effect, so the cases differ in the
  // commands that follow and not in the result of the tap.
  EXPECT_TRUE(ui::testing::tapView(cell->audioButton));
  EXPECT_TRUE(ui::testing::tapView(cell->videoButton));
  // Both records start with audio and video on, so a button that acts asks for a mute; one command
  // for audio and one for video gives the 2 expected below.
  const auto media = commandsNamed({"muteSelfAudio", "muteSelfVideo", "hardMuteUserAudio", "hardMuteUserVideo"});
  EXPECT_EQ(media.size(), p.mediaActs ? 2u : 0u);
  EXPECT_EQ(panel->superview(), view) << "touching a row's button does not close the panel";
}

// Across the cases, chat is missing on the own row and present on others, while disconnect is
// missing just where a participant looks at someone else. Audio and video are shown in all four
// but act for a moderator alone.
INSTANTIATE_TEST_SUITE_P(Cases, ButtonRuleTest,
                         ::testing::Values(RuleCase{"moderator", true, true, true, false, true, true},
                                           RuleCase{"moderator", false, true, true, true, true, true},
                                           RuleCase{"participant", true, true, true, false, true, false},
                                           RuleCase{"participant", false, true, true, true, false, false}),
                         [](const auto& info) {
                           return kiv::testing::caseName(std::string(info.param.viewer) + (info.param.ownRow ? " own" : " other") + " row");
                         });

// Scrolling to the end and back makes row 0 take a cell that may have served another person's row.
// Its button set must be rebuilt for the own row, or chat would remain and disconnect would be
// missing.
TEST_F(ParticipantPanelTest, AReusedRowShowsItsOwnCaseAgain) {
  std::vector<json> users = {participant("me", "Mia Ewing")};
  for (int i = 0; i < 30; ++i) users.push_back(participant("p" + std::to_string(i), "P " + std::to_string(i)));
  auto panel = openAs("participant", users);
  // There are 31 rows of height 70 and the table is 763 high, so about 11 fit at a time.
  EXPECT_LT(panel->listView->createdCellCount(), 16u) << "only the visible rows have cells";
  panel->listView->scrollToRow(ui::IndexPath(30, 1), ui::ScrollPosition::bottom, false);
  panel->listView->scrollToRow(ui::IndexPath(0, 1), ui::ScrollPosition::top, false);
  window->layoutIfNeeded();
  auto own = row(*panel, 1, 0);
  ASSERT_TRUE(own);
  EXPECT_FALSE(own->isShowing(*own->chatButton));
  EXPECT_TRUE(own->isShowing(*own->disconnectButton));
  auto other = row(*panel, 1, 1);
  EXPECT_TRUE(other->isShowing(*other->chatButton));
  EXPECT_FALSE(other->isShowing(*other->disconnectButton));
}

// The next opening takes up the rows the closed panel left; each shows its own record (the
// initials, the mute states, the unread counter, the buttons of its case), including a record
// that changed while the panel was closed, and reports to the new panel.
TEST_F(ParticipantPanelTest, AReopenedPanelShowsItsRecordsInTheRowsOfTheClosedOne) {
  // Listed as a moderator, "me" has section 0 to itself, which leaves p0 to p11 at rows 0 to 11 of
  // section 1. Audio is muted for p0, p3, p6 and p9.
  std::vector<json> users = {participant("me", "Mia Ewing", "moderator")};
  for (int i = 0; i < 12; ++i)
    users.push_back(participant("p" + std::to_string(i), "P" + std::to_string(i) + " Q", "participant", i % 3 == 0));
  auto first = openAs("moderator", users);
  // Holds on to the cells themselves, so that the second panel's cells can be compared with them
  // by identity.
  std::vector<std::shared_ptr<ui::TableViewCell>> before = first->listView->visibleCells();
  ASSERT_GT(before.size(), 5u);
  first->hideView();
  runFor(1.0);
  ASSERT_FALSE(first->superview());
  // Sent while no panel is open. The reused cell of p1 last showed audio on, so it has to be
  // filled from the record again to come out right.
  view->streamDidRemoteStreamAudioMute(sdk->stream(), muteEvent(participant("p1", "P1 Q", "participant", true)));

  auto next = openPanel();
  ASSERT_TRUE(next && next != first);
  size_t takenUp = 0;
  for (int section = 0; section < 2; ++section) {
    for (int r = 0; r < next->listView->numberOfRows(section); ++r) {
      auto cell = row(*next, section, r);
      // Rows that are not visible have no cell and are left out of the comparison.
      if (!cell) continue;
      // Adds 1 when the cell is one of those held from the first panel.
      takenUp += std::find(before.begin(), before.end(), cell) != before.end();
      const auto& record = next->sectionRecords(section)[static_cast<size_t>(r)];
      EXPECT_EQ(cell->userData(), record) << section << "/" << r;
      EXPECT_EQ(cell->nameLabel->text(), KivRosterTableViewCell::initials(record->name));
      EXPECT_EQ(cell->audioButton->isSelected(), record->isAudioMuted) << *record->clientId;
      const bool own = record->clientId == std::optional<std::string>("me");
      EXPECT_EQ(cell->isShowing(*cell->chatButton), !own);
      EXPECT_TRUE(cell->isShowing(*cell->disconnectButton));
      EXPECT_EQ(cell->superview(), next->listView);
    }
  }
  EXPECT_EQ(takenUp, before.size()) << "every row of the closed panel serves again";
  // A cell belongs to one table at a time, so the closed table must have given up those that now
  // serve in the new one.
  EXPECT_TRUE(first->listView->visibleCells().empty());
  // The rows report to the panel that shows them now.
  auto p1 = row(*next, 1, 1);
  ASSERT_TRUE(p1);
  ASSERT_EQ(p1->userData()->clientId, std::optional<std::string>("p1"));
  sdk->clearCalls();
  ASSERT_TRUE(ui::testing::tapView(p1->audioButton));
  // The record says muted since the event above, so the touch asks for an unmute. A single command
  // also shows that the closed panel does not answer the touch too.
  EXPECT_EQ(commandsNamed({"hardUnmuteUserAudio"}), (std::vector<SdkCall>{{"hardUnmuteUserAudio", json::array({"p1"})}}));
}

// A moderator's touches on the rows, and what the call view asks of the SDK.
struct ActionCase {
  const char* what;
  // The row picks the branch: the same button leads to a self command on the own row and to a
  // command with the participant's id on the other.
  int rowIndex;  // in section 1: 0 = own ("me"), 1 = p1 (audio muted, video on)
  const char* button;
  SdkCall expected;
  friend void PrintTo(const ActionCase& c, std::ostream* os) { *os << c.what; }
};

class ModeratorActionTest : public ParticipantPanelTest, public ::testing::WithParamInterface<ActionCase> {};

// The two records start in opposite states, "me" with audio on and video off, p1 with audio muted
// and video on. Mute and unmute are thus both reached for self and for another.
TEST_P(ModeratorActionTest, RowTouchesBecomeSdkCalls) {
  const auto& p = GetParam();
  auto panel = openAs("moderator", {participant("me", "Me", "participant", false, true),
                                    participant("p1", "Pat One", "participant", true, false)});
  auto cell = row(*panel, 1, p.rowIndex);
  ASSERT_TRUE(cell);
  const std::string b = p.button;
  // Any text other than "audio" and "video" selects the disconnect button.
  auto button = b == "audio" ? cell->audioButton : b == "video" ? cell->videoButton : cell->disconnectButton;
  sdk->clearCalls();
  ASSERT_TRUE(ui::testing::tapView(button)) << p.what;
  // Compares the whole command list, so a second or an additional command fails the case as well.
  EXPECT_EQ(sdk->commands(), std::vector<SdkCall>{p.expected}) << p.what;
  // Index 1 is p1, whose audio was muted at the join. The unmute case leaves this unchanged,
  // because a touch sends a request and the record changes when the matching event arrives.
  EXPECT_EQ(view->participantList[1]->isAudioMuted, true) << "the roster waits for the SDK's events";
}

// The id list of dropUser is itself one argument, hence the array inside the array. The self
// commands carry the wanted state, true for mute and false for unmute, whereas the commands for
// others have a name for each direction.
INSTANTIATE_TEST_SUITE_P(
    Touches, ModeratorActionTest,
    ::testing::Values(ActionCase{"muted participant: unmute", 1, "audio", {"hardUnmuteUserAudio", json::array({"p1"})}},
                      ActionCase{"participant's video on: mute", 1, "video", {"hardMuteUserVideo", json::array({"p1"})}},
                      ActionCase{"drop a participant", 1, "disconnect", {"dropUser", json::array({json::array({"p1"})})}},
                      ActionCase{"own audio on: mute it", 0, "audio", {"muteSelfAudio", json::array({true})}},
                      ActionCase{"own video off: unmute it", 0, "video", {"muteSelfVideo", json::array({false})}},
                      ActionCase{"own row: leave", 0, "disconnect", {"disconnect", json::array()}}),
    [](const auto& info) { return kiv::testing::caseName(info.param.what); });

// As a participant "me" is the first record of section 1, so row 0 is the own row. Its touch ends
// the viewer's own call and must not send a command to drop a user.
TEST_F(ParticipantPanelTest, AParticipantLeavesFromTheOwnRowOnly) {
  auto panel = openAs("participant");
  sdk->clearCalls();
  ASSERT_TRUE(ui::testing::tapView(row(*panel, 1, 0)->disconnectButton));
  EXPECT_EQ(sdk->commandNames(), std::vector<std::string>{"disconnect"});
}

TEST_F(ParticipantPanelTest, ATapOnThePanelClosesItAndItStopsFollowingTheRoster) {
  auto panel = openAs("moderator");
  const double start = ui::now();
  // The table covers x from 1 to 371, so a touch at 385 lands on the panel itself.
  ui::testing::tap(window, {385, 400});  // beside the table
  // Closing sets the final width at once and lets the slide catch up, so at the start the
  // presented width is still the full 390.
  EXPECT_EQ(panel->frame().width(), 0);
  EXPECT_EQ(panel->presentationFrame(start).width(), 390);
  // The registrations go at the touch and not at the end of the slide. The panel is still on
  // screen for a second, and events in that time must not change the rows that are fading out.
  EXPECT_EQ(ui::NotificationCenter::defaultCenter().registrationCount(panel), 0u);

  view->roomUserDidJoined(sdk->room(), userEvent(participant("p3", "Pia Three")));
  view->streamDidRemoteStreamAudioMute(sdk->stream(), muteEvent(participant("p1", "Pat One", "participant", true)));
  view->roomUserDidDisconnected(sdk->room(), userEvent(participant("p2", "")));
  EXPECT_EQ(panel->participantList.size(), 3u) << "a closed panel no longer changes";
  EXPECT_EQ(panel->sectionRecords(1).size(), 2u);
  EXPECT_EQ(panel->listView->numberOfRows(1), 2);

  runFor(0.5);
  EXPECT_FALSE(panel->listView->superview()) << "the table is gone after its 0.5 s fade";
  EXPECT_EQ(panel->superview(), view);
  runFor(0.5);
  EXPECT_FALSE(panel->superview()) << "the panel is gone after its 1.0 s slide";
  // The call view goes on holding the panel after it has left the view tree, so a non-null pointer
  // here does not mean that a panel is open.
  EXPECT_EQ(view->kivparticipantView, panel) << "kept until the next opening";

  auto next = openPanel();
  ASSERT_TRUE(next);
  EXPECT_NE(next, panel);
  EXPECT_EQ(next->participantList.size(), 3u) << "me, p1 and p3 as the roster now stands";
}

// The call view keeps its roster placed in the panel's sections as the kit changes it, so an
// opening reads no record: a record keeps the section it was listed in when the host changes its
// role in place. A roster the host changed itself (other records, another order) is placed
// afresh at the opening, by the roles as they are then.
struct HostEditCase {
  const char* what;
  std::function<void(std::deque<Record>&)> edit;
  // True where the edit changes which records the list holds or their order, so that sections are
  // worked out from the current roles. False where the list is the same and p1 keeps its old
  // section.
  bool rolesReadAgain;
};

class HostEditedRosterTest : public ParticipantPanelTest, public ::testing::WithParamInterface<HostEditCase> {};

// With p1 turned into a moderator, the unedited list still shows me and m2 above p1 and p2.
// Swapping records 0 and 2 gives p2, p1, me, m2, and the sections become p1, me, m2 and p2.
TEST_P(HostEditedRosterTest, TheNextPanelShowsTheRosterAsItStands) {
  const auto& c = GetParam();
  joinAs("moderator", {participant("me", "Mia Ewing", "moderator"), participant("p1", "Pat One"),
                       participant("p2", "Pam Two"), participant("m2", "Max Two", "moderator")});
  // The first opening happens before the role changes, and the wait of 1.5 s lets the panel finish
  // closing, so the next opening creates a new one.
  auto first = openPanel();
  ASSERT_TRUE(first);
  first->hideView();
  runFor(1.5);
  view->participantList[1]->role = "moderator";  // p1, listed as a participant
  c.edit(view->participantList);
  auto panel = openPanel();
  ASSERT_TRUE(panel && panel != first);
  EXPECT_TRUE(panel->participantList == view->participantList) << c.what;
  for (int section = 0; section < 2; ++section) {
    std::vector<Record> expected;
    for (const auto& r : view->participantList) {
      const bool p1 = r->clientId == "p1";
      // The result is optional, and an empty one equals neither section number, so a record
      // without a known role is expected in neither.
      const auto placed = p1 && !c.rolesReadAgain ? std::optional<int>(1) : KivParticipantListView::sectionOf(r->role);
      if (placed == section) expected.push_back(r);
    }
    const auto shown = panel->sectionRecords(section);
    EXPECT_EQ(std::vector<Record>(shown.begin(), shown.end()), expected) << c.what << ", section " << section;
    ASSERT_EQ(panel->listView->numberOfRows(section), static_cast<int>(expected.size())) << c.what;
    EXPECT_EQ(header(*panel, section), std::to_string(expected.size()) + (section ? " Participant's" : " Moderator's"));
  }
  // It follows the roster from there on.
  view->roomUserDidDisconnected(sdk->room(), userEvent(participant("m2", "")));
  EXPECT_TRUE(panel->participantList == view->participantList) << c.what;
}

// The replaced and the appended record both get the id "h" and are put into the list directly,
// with no join event to announce them. The opening has to notice the difference by itself.
INSTANTIATE_TEST_SUITE_P(
    Edits, HostEditedRosterTest,
    ::testing::Values(HostEditCase{"role changed in place", [](std::deque<Record>&) {}, false},
                      HostEditCase{"records swapped", [](std::deque<Record>& l) { std::swap(l[0], l[2]); }, true},
                      HostEditCase{"a record replaced",
                                   [](std::deque<Record>& l) {
                                     auto own = KivParticipantModelObject::create();
                                     own->clientId = "h";
                                     own->role = "participant";
                                     l[2] = own;
                                   },
                                   true},
                      HostEditCase{"a record appended",
                                   [](std::deque<Record>& l) {
                                     auto own = KivParticipantModelObject::create();
                                     own->clientId = "h";
                                     own->role = "moderator";
                                     l.push_back(own);
                                   },
                                   true}),
    [](const auto& info) { return kiv::testing::caseName(info.param.what); });

// Index 1 of the roster is p1, which is row 0 of section 1. A count of 3 shows as "3", and a count
// of 0 hides the label instead of showing a zero.
TEST_F(ParticipantPanelTest, RowsShowUnreadCountsFromTheRecord) {
  joinAs("moderator", {participant("me", "Me", "moderator"), participant("p1", "Pat One"), participant("p2", "Pam Two")});
  view->participantList[1]->chatCount = 3;
  auto panel = openPanel();
  EXPECT_FALSE(row(*panel, 1, 0)->messageCountLabel->isHidden());
  EXPECT_EQ(row(*panel, 1, 0)->messageCountLabel->text(), "3");
  EXPECT_TRUE(row(*panel, 1, 1)->messageCountLabel->isHidden());

  view->participantList[1]->chatCount = 0;  // as the chat's bookkeeping does when the chat opens
  // Setting the field tells nobody; the posted record is what makes the open panel reload its row.
  ui::NotificationCenter::defaultCenter().post(UserUpdateNotification, view->participantList[1]);
  runFor(0.3);
  EXPECT_TRUE(row(*panel, 1, 0)->messageCountLabel->isHidden());
}

// The table is created 0.1 s after the tap, so both events arrive when there is a record list but
// no table to insert into or delete from. The table must start from the list as changed, with p1
// gone and p2 present.
TEST_F(ParticipantPanelTest, ChangesBeforeTheTableExistsAreShownWhenItComes) {
  joinAs("moderator", {participant("me", "Me", "moderator"), participant("p1", "Pat One")});
  ASSERT_TRUE(ui::testing::tapView(topButton(TopOptions::userList)));
  auto panel = view->kivparticipantView;
  view->roomUserDidJoined(sdk->room(), userEvent(participant("p2", "Pam Two")));
  view->roomUserDidDisconnected(sdk->room(), userEvent(participant("p1", "")));
  // Long enough for the table to be created and for its fade to end, so the rows can be read.
  runFor(1.25);
  window->layoutIfNeeded();
  EXPECT_EQ(header(*panel, 1), "1 Participant's");
  EXPECT_EQ(initialsIn(*panel, 1), std::vector<std::string>{"PT"});
}

// The touch first closes the panel. The table's fade takes 0.5 s and another 0.5 s passes before
// the chat is asked for, which is also when the panel's slide of 1 s ends, so the two panels do
// not overlap.
TEST_F(ParticipantPanelTest, AChatTouchOpensThePrivateChatASecondLaterAndClearsTheCounter) {
  joinAs("moderator", {participant("me", "Me", "moderator"), participant("p1", "Pat One")});
  view->participantList[1]->chatCount = 2;
  auto panel = openPanel();
  ASSERT_TRUE(ui::testing::tapView(row(*panel, 1, 0)->chatButton));
  runFor(0.99);
  EXPECT_FALSE(view->kivChatView) << "not before the table's fade and the 0.5 s after it";
  runFor(0.01);
  ASSERT_TRUE(view->kivChatView);
  EXPECT_FALSE(panel->superview()) << "the participant panel has slid away";
  runFor(1.0);  // the chat panel's own slide
  EXPECT_EQ(view->whichCharRoom, KivChatKey::participant("p1"));
  // Opening the chat marks its messages as read, and since the count lives in the record, the next
  // participant panel starts without the label.
  EXPECT_EQ(view->participantList[1]->chatCount, 0);

  view->closeChatView();
  runFor(1.0);
  auto next = openPanel();
  EXPECT_TRUE(row(*next, 1, 0)->messageCountLabel->isHidden());
}

// The chat button, on a panel of its own with a delegate that records.
struct RecordingPanelDelegate : KivParticipantViewDelegate {
  // One text per call in the order of arrival, for example "close" and then "chat p1", so a single
  // comparison covers the calls, their arguments and their order.
  std::vector<std::string> calls;
  void closeParticipantList() override { calls.push_back("close"); }
  void switchParticipantAudio(const std::string& id, bool muted) override {
    calls.push_back("audio " + id + (muted ? " muted" : " on"));
  }
  void switchParticipantVideo(const std::string& id, bool muted) override {
    calls.push_back("video " + id + (muted ? " muted" : " on"));
  }
  void disconnectParticipant(const std::string& id) override { calls.push_back("disconnect " + id); }
  void openPrivateChat(const std::string& id) override { calls.push_back("chat " + id); }
};

// Separates the panel's part from the call view's: the close request comes at the touch, and the
// chat request exactly 1 s later. The viewer "me" is not in the list, so the one row belongs to
// someone else and offers the chat button.
TEST_F(ParticipantPanelTest, TheChatButtonClosesThePanelThenAsksForThePrivateChat) {
  auto delegate = std::make_shared<RecordingPanelDelegate>();
  auto pat = KivParticipantModelObject::create();
  pat->clientId = "p1";
  pat->name = "Pat One";
  pat->role = "participant";
  auto panel = KivParticipantListView::create({pat}, delegate, "participant", "me");
  window->addSubview(panel);
  panel->setFrame(window->bounds());
  runFor(0.1);
  // The table exists after 0.1 s but with alpha 0, and there is no call view here to reveal it, so
  // the test does so itself.
  panel->showListView();
  window->layoutIfNeeded();
  ASSERT_TRUE(ui::testing::tapView(row(*panel, 1, 0)->chatButton));
  EXPECT_EQ(delegate->calls, std::vector<std::string>{"close"});
  EXPECT_EQ(ui::NotificationCenter::defaultCenter().registrationCount(panel), 0u);
  runFor(0.5);
  EXPECT_FALSE(panel->listView->superview());
  // Together with the 0.5 s before, this stops at 0.99 s, with the chat not yet asked for; the
  // last 0.01 s brings it.
  runFor(0.49);
  EXPECT_EQ(delegate->calls, std::vector<std::string>{"close"});
  runFor(0.01);
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"close", "chat p1"}));
}

// The delegate is empty, so a touch on audio has nobody to report to and must be harmless. Closing
// is the panel's own work, and its table still goes after the 0.5 s fade. The record also has no
// name set.
TEST_F(ParticipantPanelTest, WithoutADelegateTouchesDoNothingButThePanelStillCloses) {
  auto pat = KivParticipantModelObject::create();
  pat->clientId = "p1";
  pat->role = "participant";
  auto panel = KivParticipantListView::create({pat}, {}, "moderator", "me");
  window->addSubview(panel);
  panel->setFrame(window->bounds());
  runFor(0.1);
  panel->showListView();
  window->layoutIfNeeded();
  EXPECT_TRUE(ui::testing::tapView(row(*panel, 1, 0)->audioButton));
  ui::testing::tap(window, {385, 400});
  runFor(0.5);
  EXPECT_FALSE(panel->listView->superview());
}

}  // namespace
}  // namespace kiv::testing

namespace kiv::testing {
namespace {

// A host observer registered before the panel opened (so it runs first) changes the roster from
// inside a roster notification; the open panel must end showing the roster as it stands.
struct ReentrantCase {
  const char* what;
  // The name the observer listens for; act runs while this notification is still being delivered.
  const char* notification;
  // What the observer does with the call view and the notification's record.
  std::function<void(KivVideoViewClass&, KivSdkDouble&, const Record&)> act;
  // The event that sets it off.
  std::function<void(KivVideoViewClass&, KivSdkDouble&)> trigger;
};

class ReentrantObserverTest : public ParticipantPanelTest, public ::testing::WithParamInterface<ReentrantCase> {};

// The nested change is finished before the panel hears of the outer one, so the panel may be told
// of a record that has already gone, or gets two changes in reverse order. Whatever the order, its
// list, rows, cells and headers must match the roster afterwards.
TEST_P(ReentrantObserverTest, ThePanelEndsConsistentWithTheRoster) {
  const auto& c = GetParam();
  joinAs("moderator", {participant("me", "Mia Ewing", "moderator"), participant("p1", "Pat One"),
                       participant("p2", "Pam Two"), participant("m2", "Max Two", "moderator")});
  auto token = std::make_shared<int>(0);
  bool acted = false;
  // Registered before openPanel, which puts it ahead of the panel's own registration. The closure
  // refers to locals of this test, so token and subscription stay in scope until the end.
  auto subscription = ui::NotificationCenter::defaultCenter().addObserver(token, c.notification, [&](const ui::Notification& n) {
    const auto* record = std::any_cast<Record>(&n.object);
    // The pointer form of any_cast gives null for an object of another type. The flag is set
    // before act runs, because act may post the same notification: letting d join from inside a
    // join would otherwise start the observer again without end.
    if (acted || !record) return;
    acted = true;
    c.act(*view, *sdk, *record);
  });
  auto panel = openPanel();
  ASSERT_TRUE(panel && panel->listView);
  c.trigger(*view, *sdk);
  runFor(0.5);
  window->layoutIfNeeded();
  // Without this check a case whose observer was not reached would pass as an ordinary update.
  ASSERT_TRUE(acted) << c.what;

  // Compares the lists record by record in order, so a nested change that left the same people in
  // a different order would fail.
  EXPECT_TRUE(panel->participantList == view->participantList) << c.what;
  for (int section = 0; section < 2; ++section) {
    std::vector<Record> expected;
    for (const auto& r : view->participantList)
      if (KivParticipantListView::sectionOf(r->role) == section) expected.push_back(r);
    ASSERT_EQ(panel->listView->numberOfRows(section), static_cast<int>(expected.size())) << c.what;
    for (int i = 0; i < static_cast<int>(expected.size()); ++i) {
      auto cell = row(*panel, section, i);
      if (cell) {
        EXPECT_EQ(cell->userData(), expected[static_cast<size_t>(i)]) << c.what << " row " << i;
      }
    }
    EXPECT_EQ(header(*panel, section), std::to_string(expected.size()) + (section ? " Participant's" : " Moderator's"));
  }
}

// The id alone identifies who leaves, so the name in the event is a filler.
const auto leave = [](KivVideoViewClass& v, KivSdkDouble& s, const std::string& id) {
  v.roomUserDidDisconnected(s.room(), userEvent(participant(id, "x")));
};
const auto join = [](KivVideoViewClass& v, KivSdkDouble& s, const std::string& id, const std::string& role) {
  v.roomUserDidJoined(s.room(), userEvent(participant(id, "New " + id, role)));
};

// In the third case p1 leaves as a participant and returns as a moderator, so its row has to
// change sections. The fourth erases the record at index 1 directly, a change that no notification
// announces, so the panel can learn of it just from the roster itself.
INSTANTIATE_TEST_SUITE_P(
    Observers, ReentrantObserverTest,
    ::testing::Values(
        ReentrantCase{"drops the newcomer", "userConnected",
                      [](auto& v, auto& s, const Record& r) { leave(v, s, *r->clientId); },
                      [](auto& v, auto& s) { join(v, s, "c", "participant"); }},
        ReentrantCase{"lets another join first", "userConnected",
                      [](auto& v, auto& s, const Record&) { join(v, s, "d", "participant"); },
                      [](auto& v, auto& s) { join(v, s, "c", "participant"); }},
        ReentrantCase{"brings the leaver back", "userDisconnected",
                      [](auto& v, auto& s, const Record& r) { join(v, s, *r->clientId, "moderator"); },
                      [](auto& v, auto& s) { leave(v, s, "p1"); }},
        ReentrantCase{"edits the roster itself", "userConnected",
                      [](auto& v, auto&, const Record&) { v.participantList.erase(v.participantList.begin() + 1); },
                      [](auto& v, auto& s) { join(v, s, "c", "participant"); }},
        ReentrantCase{"drops someone on a mute change", "UserUpdate",
                      [](auto& v, auto& s, const Record&) { leave(v, s, "p2"); },
                      [](auto& v, auto& s) {
                        // Mutes p1 while the observer removes p2, so a row reload and a row
                        // deletion in the same section meet in one delivery.
                        v.streamDidRemoteStreamAudioMute(s.makeRemoteStream("r"), muteEvent(participant("p1", "Pat One", "participant", true)));
                      }}),
    [](const auto& info) {
      std::string name = info.param.what;
      // GoogleTest accepts letters, digits and underscores in a parameter name, and the texts of
      // these cases contain nothing else besides spaces.
      std::replace(name.begin(), name.end(), ' ', '_');
      return name;
    });

}  // namespace
}  // namespace kiv::testing
