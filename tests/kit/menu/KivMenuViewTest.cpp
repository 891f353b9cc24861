// The menu panel and its rows on their own, with a recording delegate: the table's size rule,
// the switch forwarding by tag, "updateMenu" reloads, the backdrop tap, and the rows' layout,
// icons and reuse.
#include <gtest/gtest.h>

#include "MenuTestSupport.h"
#include "ui/core/Log.h"
#include "ui/testing/StateReset.h"

namespace kiv::testing {
namespace {

using Entry = std::shared_ptr<KivMenuOptionObject>;
using Strings = std::vector<std::string>;

// The tag may be std::nullopt, which the tests use to see how the panel and the rows treat an
// entry that has no option.
Entry makeEntry(std::optional<MenuOptions> tag, bool on = false, const std::string& name = "Entry") {
  auto e = KivMenuOptionObject::create();
  e->name = name;
  e->isSelected = on;
  e->optionTag = tag;
  return e;
}

// Writes each request down as text with its argument, so one comparison of the list checks the
// method, the value, the order and that nothing else was called.
struct RecordingOwner : KivMenuViewDelegate {
  void hideMenuView() override { calls.push_back("hide"); }
  void toggleRecording(bool s) override { calls.push_back(std::string("toggleRecording ") + (s ? "true" : "false")); }
  void toggleRoomMute(bool s) override { calls.push_back(std::string("toggleRoomMute ") + (s ? "true" : "false")); }
  void switchLayout(bool s) override { calls.push_back(std::string("switchLayout ") + (s ? "true" : "false")); }
  Strings calls;
};

class MenuPanelTest : public ::testing::Test {
 protected:
  // The main queue, the notification centre and the layout engine are shared by the whole process.
  // Resetting them before the test as well as after it keeps a delayed block or an observer left
  // elsewhere from acting here.
  void SetUp() override {
    ui::testing::resetMainQueue();
    ui::testing::resetNotificationCenter();
    ui::testing::resetLayoutEngine();
    owner = std::make_shared<RecordingOwner>();
  }
  // The views are released before the shared objects are reset, so whatever their destruction
  // leaves in the queue or the centre is cleared too.
  void TearDown() override {
    panel.reset();
    window.reset();
    ui::testing::resetMainQueue();
    ui::testing::resetNotificationCenter();
    ui::testing::resetLayoutEngine();
  }

  // A panel over a window of that width, sized as the call view sizes it, its table built and
  // shown.
  void open(std::vector<Entry> entries, double width = 390) {
    window = ui::Window::create({width, 844}, {47, 0, 34, 0});
    panel = KivMenuView::create(std::move(entries), owner);
    window->addSubview(panel);
    panel->setFrame(window->bounds());
    // The panel builds its table in a block delayed by a tenth of a second, so listView is null
    // until the queue has run this far.
    ui::MainQueue::main().runFor(0.1);
    ASSERT_TRUE(panel->listView);
    // The table starts at alpha 0 and is normally revealed by the call view, which is absent here.
    panel->listView->setAlpha(1);
    window->layoutIfNeeded();
  }

  // Gives null when the table has no cell of this type at the index. Fetch the row again after a
  // reload, since the reload can put another cell in its place.
  std::shared_ptr<KivMenuTableViewCell> row(int index) const {
    return std::dynamic_pointer_cast<KivMenuTableViewCell>(panel->listView->cellForRow(ui::IndexPath(index, 0)));
  }

  // Lets a row reload (fade) finish.
  void settle() {
    // The extra hundredth carries the queue past the end of the fade and not merely up to it.
    ui::MainQueue::main().runFor(ui::TableView::animationDuration + 0.01);
    window->layoutIfNeeded();
  }

  // The fixture keeps the recorder alive for the panel; a test resets this pointer to take the
  // delegate away.
  std::shared_ptr<RecordingOwner> owner;
  std::shared_ptr<ui::Window> window;
  std::shared_ptr<KivMenuView> panel;
};

// The height is 70 per entry, up to five rows (350), and the width is the panel's less 30, up to
// 370. Three entries on a panel of 375 give 345 by 210.
TEST_F(MenuPanelTest, TableSizeFollowsTheEntryCountAndThePanelWidth) {
  struct Case {
    size_t entries;
    double panelWidth;
    double height, width;
  };
  // The cases sit on both sides of each limit: 400 - 30 is exactly 370, while 401 - 30 = 371 is
  // cut to 370, and both five and six entries give 350.
  for (const Case c : {Case{1, 390, 70, 360}, Case{3, 375, 210, 345}, Case{4, 400, 280, 370}, Case{5, 401, 350, 370},
                       Case{6, 768, 350, 370}}) {
    SCOPED_TRACE(::testing::Message() << c.entries << " entries, panel " << c.panelWidth);
    std::vector<Entry> entries;
    for (size_t i = 0; i < c.entries; ++i) entries.push_back(makeEntry(MenuOptions::switchAT));
    // Each case replaces the window and the panel of the one before.
    open(entries, c.panelWidth);
    const ui::Rect table = panel->listView->frame();
    EXPECT_EQ(table.size, (ui::Size{c.width, c.height}));
    EXPECT_DOUBLE_EQ(table.midX(), c.panelWidth / 2) << "centred";
    EXPECT_DOUBLE_EQ(table.midY(), 844.0 / 2) << "centred";
    // The content is not capped with the frame: six entries make 420 points of rows inside a table
    // of 350.
    EXPECT_DOUBLE_EQ(panel->listView->contentSize().height, 70.0 * static_cast<double>(c.entries))
        << "rows of 70 without grouped gaps";
  }
}

TEST_F(MenuPanelTest, TheTableIsBuiltTransparentATenthAfterCreation) {
  window = ui::Window::create({390, 844}, {47, 0, 34, 0});
  panel = KivMenuView::create({makeEntry(MenuOptions::switchAT)}, owner);
  window->addSubview(panel);
  panel->setFrame(window->bounds());
  EXPECT_EQ(panel->backgroundColor(), ui::Color::gray().withAlpha(0.7));
  // The two runs bracket the delay: nothing at 0.09, the table at 0.11 in total.
  ui::MainQueue::main().runFor(0.09);
  EXPECT_FALSE(panel->listView);
  ui::MainQueue::main().runFor(0.02);
  ASSERT_TRUE(panel->listView);
  EXPECT_EQ(panel->listView->alpha(), 0) << "the call view reveals it";
  EXPECT_EQ(panel->listView->superview(), panel);
}

// Recording and mute pass on the entry's present state, so an entry that is off sends false, and
// the receiver works out the opposite request. Layout passes the wanted state instead, so off
// sends true. An entry without a tag is handled as layout.
TEST_F(MenuPanelTest, AFlippedSwitchAsksByTagWithTheEntryStateAndChangesNoEntry) {
  struct Case {
    std::optional<MenuOptions> tag;
    bool on;
    const char* call;
  };
  for (const Case c : {Case{MenuOptions::recording, false, "toggleRecording false"},
                       Case{MenuOptions::recording, true, "toggleRecording true"},
                       Case{MenuOptions::muteRoom, false, "toggleRoomMute false"},
                       Case{MenuOptions::muteRoom, true, "toggleRoomMute true"},
                       Case{MenuOptions::switchAT, false, "switchLayout true"},
                       Case{MenuOptions::switchAT, true, "switchLayout false"},
                       Case{std::nullopt, false, "switchLayout true"}}) {
    SCOPED_TRACE(c.call);
    // The recorder is shared by all cases, so the calls of the previous one must go first.
    owner->calls.clear();
    auto entry = makeEntry(c.tag, c.on);
    open({entry});
    auto r = row(0);
    ASSERT_TRUE(r);
    ASSERT_TRUE(ui::testing::tapView(r->menuSwitch));
    EXPECT_EQ(owner->calls, Strings{c.call});
    EXPECT_EQ(entry->isSelected, c.on) << "only a confirmed state changes the entry";
    EXPECT_EQ(r->menuSwitch->isOn(), !c.on) << "the switch shows the finger's position";
  }
}

TEST_F(MenuPanelTest, WithoutADelegateSwitchesForwardNothingAndTheBackdropTapStillRemovesTheTable) {
  auto entry = makeEntry(MenuOptions::recording);
  open({entry});
  owner.reset();
  // There is no recorder left to inspect; the check is that the tap is still handled with the
  // delegate gone.
  ASSERT_TRUE(ui::testing::tapView(row(0)->menuSwitch));
  auto table = panel->listView;
  // One row of 70 centred in 844 spans 387 to 457, so a tap at 100 lands on the backdrop.
  EXPECT_EQ(ui::testing::tap(window, {195, 100}), panel);
  EXPECT_FALSE(table->superview());
}

TEST_F(MenuPanelTest, BackdropTapAsksToHideAndTakesTheTableOut) {
  open({makeEntry(MenuOptions::switchAT)});
  EXPECT_EQ(ui::testing::tap(window, {20, 700}), panel);
  EXPECT_EQ(owner->calls, Strings{"hide"});
  EXPECT_FALSE(panel->listView->superview());
  EXPECT_EQ(panel->superview(), window) << "the owner removes the panel itself";
}

// The posted entry serves to find the rows by its tag, and the reloaded rows then read their state
// from the entries again.
TEST_F(MenuPanelTest, UpdateMenuReloadsTheRowsOfThePostedTagOnly) {
  auto layout = makeEntry(MenuOptions::switchAT, false, "Switch Layout");
  auto record = makeEntry(MenuOptions::recording, false, "Start Recording");
  // The layout entry is put second, so a reload that always took the first row would be caught.
  open({record, layout});
  // The entries change behind the rows' backs; only a reload shows it.
  layout->isSelected = true;
  record->isSelected = true;
  ui::NotificationCenter::defaultCenter().post(updateMenuNotification, layout);
  settle();
  EXPECT_TRUE(row(1)->menuSwitch->isOn());
  EXPECT_EQ(imageName(*row(1)->menuImage), "presentorview");
  EXPECT_FALSE(row(0)->menuSwitch->isOn()) << "another tag is not reloaded";
  EXPECT_EQ(imageName(*row(0)->menuImage), "recording");

  // The second post covers the way back to off and shows that the panel still listens after its
  // first reload.
  layout->isSelected = false;
  ui::NotificationCenter::defaultCenter().post(updateMenuNotification, layout);
  settle();
  EXPECT_FALSE(row(1)->menuSwitch->isOn());
  EXPECT_EQ(imageName(*row(1)->menuImage), "gridview");
}

// A notification must carry a non-null entry and find a table already built; otherwise the panel
// only logs it.
TEST_F(MenuPanelTest, UpdateMenuWithAnotherObjectOrBeforeTheTableIsIgnored) {
  window = ui::Window::create({390, 844}, {47, 0, 34, 0});
  auto entry = makeEntry(MenuOptions::switchAT);
  panel = KivMenuView::create({entry}, owner);
  window->addSubview(panel);
  panel->setFrame(window->bounds());
  // Opened before the first post, because the count at the end includes the one sent while there
  // is no table.
  ui::log::ScopedLogCapture log(ui::log::Level::debug);
  ui::NotificationCenter::defaultCenter().post(updateMenuNotification, entry);  // no table yet
  ui::MainQueue::main().runFor(0.1);
  window->layoutIfNeeded();
  // Taken once layout has made the first row, so any growth afterwards would come from a reload.
  const size_t made = panel->listView->createdCellCount();
  // No object at all, an object of another type, and the right type holding a null pointer. With
  // the early post this makes the four log lines expected below.
  for (std::any object : {std::any{}, std::any{std::string("switchAT")}, std::any{Entry{}}})
    ui::NotificationCenter::defaultCenter().post(updateMenuNotification, object);
  settle();
  EXPECT_EQ(panel->listView->createdCellCount(), made) << "no row was reloaded";
  EXPECT_EQ(log.count("menu panel: \"updateMenu\""), 4u);
}

TEST_F(MenuPanelTest, RowsAreWhiteCardsWithIconNameAndSwitchInTheirPlaces) {
  open({makeEntry(MenuOptions::muteRoom, false, "Mute Room")});
  auto r = row(0);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->frame().size, (ui::Size{360, 70}));
  // The card is inset by 5 at the sides and 2 above and below: 360 - 10 = 350 and 70 - 4 = 66.
  EXPECT_EQ(r->contentView()->frame(), (ui::Rect{5, 2, 350, 66}));
  EXPECT_EQ(r->contentView()->backgroundColor(), ui::Color::white());
  EXPECT_EQ(r->backgroundColor(), ui::Color::clear());
  // In the row's own coordinates: the icon's 30 points between margins of 10, the name 20 to its
  // right, the switch 20 from the right edge and 20 down.
  EXPECT_EQ(r->menuImage->convert(r->menuImage->bounds(), r.get()), (ui::Rect{20, 10, 30, 50}));
  // The icon ends at 20 + 30 = 50, and the gap of 20 puts the name at 70.
  EXPECT_EQ(r->nameLabel->convert(r->nameLabel->bounds(), r.get()), (ui::Rect{70, 10, 180, 50}));
  // Origin and width are compared apart from the height, which is left open. The right edge is 300
  // + 40 = 340, which is 20 short of the row's 360.
  const ui::Rect toggle = r->menuSwitch->convert(r->menuSwitch->bounds(), r.get());
  EXPECT_EQ(toggle.origin, (ui::Point{300, 20}));
  EXPECT_EQ(toggle.width(), 40);
  EXPECT_EQ(r->nameLabel->text(), "Mute Room");
  EXPECT_EQ(r->nameLabel->font(), ui::Font::boldSystemFont(16));
  EXPECT_EQ(imageName(*r->menuImage), "moderator-unmute");
  EXPECT_EQ(r->selectionStyle(), ui::CellSelectionStyle::none);
}

TEST_F(MenuPanelTest, RowsBuildWithoutBrokenConstraints) {
  // The capture must be in place before open, since the constraints are made and solved while the
  // rows are built and laid out.
  ui::log::ScopedLogCapture log(ui::log::Level::debug);
  open({makeEntry(MenuOptions::switchAT), makeEntry(MenuOptions::recording)});
  EXPECT_EQ(log.count("Unable to simultaneously satisfy"), 0u);
}

// One cell is filled again and again, as the table does when it reuses rows, so setMenuData has to
// overwrite everything the last entry set. The untagged case follows one that left "gridview" and
// must end with no icon.
TEST_F(MenuPanelTest, ARowTakesItsIconAndSwitchFromEachEntryItShows) {
  struct Case {
    std::optional<MenuOptions> tag;
    bool on;
    const char* icon;
  };
  auto cell = KivMenuTableViewCell::create(ui::CellStyle::default_, "cellId");
  for (const Case c : {Case{MenuOptions::muteRoom, true, "moderator-mute"}, Case{MenuOptions::muteRoom, false, "moderator-unmute"},
                       Case{MenuOptions::recording, true, "recording-on"}, Case{MenuOptions::recording, false, "recording"},
                       Case{MenuOptions::switchAT, true, "presentorview"}, Case{MenuOptions::switchAT, false, "gridview"},
                       Case{std::nullopt, true, ""}}) {
    SCOPED_TRACE(c.icon);
    // The expected icon also serves as the entry's name, which lets the label check use the same
    // value.
    cell->setMenuData(makeEntry(c.tag, c.on, c.icon));
    EXPECT_EQ(imageName(*cell->menuImage), c.icon) << "a reused row never keeps the last entry's icon";
    EXPECT_EQ(cell->menuSwitch->isOn(), c.on);
    EXPECT_EQ(cell->nameLabel->text(), c.icon);
  }
  // The last case left the switch on, so seeing it off proves that a null entry clears the row.
  cell->setMenuData(nullptr);
  EXPECT_FALSE(cell->menuSwitch->isOn());
  EXPECT_EQ(cell->nameLabel->text(), "");
}

// Six rows need 420 points and the table stops at 350, which is exactly five rows, so the sixth is
// reached by scrolling.
TEST_F(MenuPanelTest, SixEntriesScrollInTheirFixedTable) {
  std::vector<Entry> entries;
  for (int i = 0; i < 6; ++i) entries.push_back(makeEntry(MenuOptions::switchAT));
  open(entries);
  EXPECT_GT(panel->listView->contentSize().height, panel->listView->bounds().height());
  EXPECT_EQ(panel->listView->visibleCells().size(), 5u);
}

}  // namespace
}  // namespace kiv::testing
