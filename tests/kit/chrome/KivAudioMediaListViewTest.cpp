/*
 * Runs the audio-device picker through its life: a dimmed overlay builds its device table on the
 * main queue 0.1 s after creation, and closes when the background is tapped. A flipped switch
 * travels from the row to the picker, which is the row's delegate, and from there to the picker's
 * own delegate, played here by a recorder. The fixture owns that recorder, since the picker holds
 * no more than a weak link to it. Tests that read rows must first give the picker a frame, run the
 * queue past the delay and lay out the window, which is what the open helper does.
 */
#include "kit/chrome/KivAudioMediaListView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ChromeTestSupport.h"
#include "kit/chrome/KivAudioMediaTableViewCell.h"
#include "kit/settings/KivAudioMediaModel.h"
#include "ui/controls/Font.h"
#include "ui/core/Window.h"
#include "ui/testing/Touch.h"

namespace kiv {
namespace {

using testing::ChromeTest;

struct RecordingMediaDelegate : KivMediaDelegate {
  int closed = 0;
  std::vector<std::shared_ptr<KivAudioMediaModel>> selected;
  void didCloseAudioMediaList() override { ++closed; }
  void didSelectAudioMedia(const std::shared_ptr<KivAudioMediaModel>& media) override { selected.push_back(media); }
};

// Builds one entry per name, where selected is an index into names. With {"Earpiece", "Speaker"}
// and 1, Speaker is marked; the default -1 matches no index, so nothing is.
std::vector<std::shared_ptr<KivAudioMediaModel>> devices(const std::vector<std::string>& names, int selected = -1) {
  std::vector<std::shared_ptr<KivAudioMediaModel>> entries;
  for (size_t i = 0; i < names.size(); ++i) {
    auto entry = KivAudioMediaModel::create();
    entry->mediaName = names[i];
    entry->isSelected = static_cast<int>(i) == selected;
    entries.push_back(entry);
  }
  return entries;
}

class KivAudioMediaListViewTest : public ChromeTest {
 protected:
  // Opened as the call view does: full size over a window, table revealed.
  std::shared_ptr<KivAudioMediaListView> open(std::vector<std::shared_ptr<KivAudioMediaModel>> entries,
                                              ui::Size size = {375, 812}) {
    // Stored in the fixture so that the window outlives this helper; a second call replaces it.
    window = ui::Window::create(size, {});
    auto picker = KivAudioMediaListView::create(delegate, std::move(entries));
    // The frame has to be in place before the queue runs, because the table is sized from the
    // picker's width when it is built.
    picker->setFrame(window->bounds());
    window->addSubview(picker);
    // Lets the delayed table build happen; the layout pass after it gives the table its visible
    // rows.
    runFor(0.1);
    window->layoutIfNeeded();
    // The table is built with alpha 0 and its owner reveals it, a part played here. Without a
    // table the step is skipped, and the tests assert on listView themselves.
    if (picker->listView) picker->listView->setAlpha(1);
    return picker;
  }

  // Needs a built table, as listView is dereferenced unchecked. A cell of another class becomes a
  // null entry instead of being dropped, so positions still match the visible cells.
  std::vector<std::shared_ptr<KivAudioMediaTableViewCell>> rows(const KivAudioMediaListView& picker) const {
    std::vector<std::shared_ptr<KivAudioMediaTableViewCell>> found;
    for (const auto& cell : picker.listView->visibleCells()) {
      found.push_back(std::dynamic_pointer_cast<KivAudioMediaTableViewCell>(cell));
    }
    return found;
  }

  std::shared_ptr<RecordingMediaDelegate> delegate = std::make_shared<RecordingMediaDelegate>();
  std::shared_ptr<ui::Window> window;
};

TEST_F(KivAudioMediaListViewTest, OverlayIsDimmedAndTheTableComesATenthOfASecondLater) {
  auto picker = KivAudioMediaListView::create(delegate, devices({"Earpiece", "Speaker"}));
  EXPECT_EQ(picker->cellId, "cellId");
  EXPECT_EQ(picker->frame(), ui::Rect::zero());
  EXPECT_EQ(picker->backgroundColor(), ui::Color::gray().withAlpha(0.7));
  EXPECT_EQ(picker->gestureRecognizers().size(), 1u);
  picker->setFrame({0, 0, 375, 812});
  // Stops 0.01 s short of the delay, so the next step lands exactly on 0.1 s.
  runFor(0.09);
  EXPECT_FALSE(picker->listView);
  runFor(0.01);
  ASSERT_TRUE(picker->listView);
  const auto& table = *picker->listView;
  EXPECT_EQ(table.superview().get(), picker.get());
  EXPECT_EQ(table.style(), ui::TableViewStyle::grouped);
  EXPECT_DOUBLE_EQ(table.alpha(), 0) << "revealed by the owner";
  EXPECT_DOUBLE_EQ(table.cornerRadius(), 16);
  EXPECT_TRUE(table.clipsToBounds());
  EXPECT_EQ(table.separatorStyle(), ui::SeparatorStyle::none);
  EXPECT_EQ(table.backgroundColor(), ui::Color::gray());
}

TEST_F(KivAudioMediaListViewTest, TableSizeFollowsTheDeviceCountAndThePickerWidth) {
  struct Case {
    double pickerWidth;
    size_t count;
    ui::Size table;
  };
  // The sizes fit a width of picker width less 30, at most 370, and a height of 72 per device, at
  // most 350. So 375 gives 345, and five devices give 350 rather than 360. Widths 400 and 401 sit
  // on either side of the point where the width stops growing.
  const Case cases[] = {{375, 2, {345, 144}}, {375, 5, {345, 350}}, {768, 0, {370, 0}},
                        {768, 4, {370, 288}}, {400, 1, {370, 72}},  {401, 7, {370, 350}}};
  for (const auto& c : cases) {
    // Each case starts from a fresh main queue, so nothing left by the previous picker runs during
    // this one.
    testing::resetSharedState();
    auto picker = open(devices(std::vector<std::string>(c.count, "Speaker")), {c.pickerWidth, 812});
    ASSERT_TRUE(picker->listView);
    const ui::Rect frame = picker->listView->frame();
    EXPECT_EQ(frame.size, c.table) << c.pickerWidth << " / " << c.count << "\n" << picker->describe();
    EXPECT_DOUBLE_EQ(frame.midX(), c.pickerWidth / 2) << "centred";
    EXPECT_DOUBLE_EQ(frame.midY(), 406);
  }
}

TEST_F(KivAudioMediaListViewTest, RowsShowTheDeviceNameAndTheSelectionAsAtOpening) {
  auto entries = devices({"Earpiece", "Speaker"}, 1);
  auto picker = open(entries);
  const auto shown = rows(*picker);
  ASSERT_EQ(shown.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    ASSERT_TRUE(shown[i]);
    // Compares pointers: the row must hold the very entry passed in, not an equal copy.
    EXPECT_EQ(shown[i]->audioData, entries[i]);
    EXPECT_EQ(shown[i]->nameLabel->text(), *entries[i]->mediaName);
    EXPECT_EQ(shown[i]->menuSwitch->isOn(), entries[i]->isSelected);
    EXPECT_EQ(shown[i]->selectionStyle(), ui::CellSelectionStyle::none);
    EXPECT_EQ(shown[i]->backgroundColor(), ui::Color::clear());
    EXPECT_EQ(shown[i]->delegate.lock().get(), static_cast<KivAudioMediaDelegate*>(picker.get()));
    EXPECT_EQ(shown[i]->frame().height(), 70);
  }
  // Two rows of 70 make 140, which fits inside the 144 points that the table reserves at 72 per
  // device.
  EXPECT_EQ(picker->listView->contentSize().height, 140);
}

TEST_F(KivAudioMediaListViewTest, RowIsAWhiteCardWithTheNameLeftAndTheSwitchRight) {
  auto picker = open(devices({"Earpiece"}, 0));
  auto row = rows(*picker).at(0);
  const auto& card = row->contentView();
  // The card is inset 5 at the left, right and top. Its height of 63 leaves 2 points below it in
  // the 70-point row.
  EXPECT_EQ(card->frame(), ui::Rect(5, 5, 345 - 10, 70 - 7)) << row->describe();
  EXPECT_EQ(card->backgroundColor(), ui::Color::white());
  EXPECT_DOUBLE_EQ(card->cornerRadius(), 8);
  EXPECT_TRUE(card->clipsToBounds());

  EXPECT_EQ(row->nameLabel->font(), ui::Font::boldSystemFont(16));
  EXPECT_EQ(row->nameLabel->textColor(), ui::Color::black());
  EXPECT_EQ(row->nameLabel->textAlignment(), ui::TextAlignment::left);
  // Converted to row coordinates, so the expected numbers hold whichever view inside the row is
  // the label's parent.
  const ui::Rect name = row->nameLabel->convert(row->nameLabel->bounds(), row.get());
  EXPECT_EQ(name, ui::Rect(20, 10, 120, 50));
  const ui::Rect toggle = row->menuSwitch->convert(row->menuSwitch->bounds(), row.get());
  // Starts at 285 and ends at 325, 20 points short of the row's right edge.
  EXPECT_EQ(toggle, ui::Rect(345 - 60, 20, 40, 40));
}

TEST_F(KivAudioMediaListViewTest, FlippingASwitchSelectsThatDeviceEvenWhenTurnedOff) {
  auto entries = devices({"Earpiece", "Speaker"}, 1);
  auto picker = open(entries);
  auto speaker = rows(*picker).at(1);
  ASSERT_TRUE(speaker->menuSwitch->isOn());
  // A simulated touch, unlike sendActions, also passes the overlay's tap recognizer, so the test
  // can tell whether that recognizer wrongly takes taps on the table.
  ASSERT_TRUE(ui::testing::tapView(speaker->menuSwitch)) << window->describe();
  EXPECT_FALSE(speaker->menuSwitch->isOn());
  EXPECT_EQ(delegate->selected, std::vector<std::shared_ptr<KivAudioMediaModel>>{entries[1]});
  EXPECT_EQ(delegate->closed, 0) << "a tap on the table is not a tap on the background";

  ui::testing::tapView(rows(*picker).at(0)->menuSwitch);
  ASSERT_EQ(delegate->selected.size(), 2u);
  EXPECT_EQ(delegate->selected[1], entries[0]);
}

TEST_F(KivAudioMediaListViewTest, TappingTheBackgroundClosesAndRemovesTheTableAtOnce) {
  auto picker = open(devices({"Earpiece", "Speaker"}));
  // This reference keeps the table alive after its removal, so its missing superview can be
  // checked.
  auto table = picker->listView;
  // Outside the table: 345 by 144 centred in 375 by 812 begins at x 15, y 334.
  ui::testing::tap(window, {10, 10});
  EXPECT_EQ(delegate->closed, 1);
  EXPECT_EQ(table->superview(), nullptr);
  EXPECT_TRUE(delegate->selected.empty());
}

TEST_F(KivAudioMediaListViewTest, ClosedBeforeTheTableWasDueBuildsNoTable) {
  auto picker = KivAudioMediaListView::create(delegate, devices({"Speaker"}));
  picker->setFrame({0, 0, 375, 812});
  // Called directly, before the 0.1 s are up. Running the queue for 0.2 s then passes the moment
  // at which the table would have appeared.
  picker->tapToHideAudioViewView();
  runFor(0.2);
  EXPECT_EQ(delegate->closed, 1);
  EXPECT_FALSE(picker->listView);
}

TEST_F(KivAudioMediaListViewTest, SwitchIsIgnoredWithoutAnEntryOrWithoutThePickersDelegate) {
  auto entries = devices({"Speaker"});
  auto picker = open(entries);
  auto row = rows(*picker).at(0);

  row->audioData = nullptr;
  row->menuSwitch->sendActions(ui::ControlEvent::valueChanged);
  EXPECT_TRUE(delegate->selected.empty());

  row->audioData = entries[0];
  // A second handle on the recorder. Resetting the picker's link leaves the recorder alive, so a
  // call that still got through would show up.
  auto record = delegate;
  picker->delegate.reset();
  row->menuSwitch->sendActions(ui::ControlEvent::valueChanged);
  EXPECT_TRUE(record->selected.empty());

  // A row that was never handed out by a picker.
  auto lonely = KivAudioMediaTableViewCell::create(ui::CellStyle::default_, "cellId");
  // It has an entry, so the missing delegate is what stops the report.
  lonely->audioData = entries[0];
  lonely->menuSwitch->sendActions(ui::ControlEvent::valueChanged);
  EXPECT_TRUE(record->selected.empty());
}

TEST_F(KivAudioMediaListViewTest, SwitchReachesTheCallViewThroughThePickerOnly) {
  auto entries = devices({"Speaker"});
  auto picker = open(entries);
  auto row = rows(*picker).at(0);
  // The picker and its delegate are both still linked here, so silence proves that the row has no
  // other way to the call view.
  row->delegate.reset();
  row->menuSwitch->sendActions(ui::ControlEvent::valueChanged);
  EXPECT_TRUE(delegate->selected.empty());
  row->delegate = std::shared_ptr<KivAudioMediaDelegate>(picker);
  row->menuSwitch->sendActions(ui::ControlEvent::valueChanged);
  EXPECT_EQ(delegate->selected.size(), 1u);
}

TEST_F(KivAudioMediaListViewTest, ArchivedPickerHasNoTableAndNoSetup) {
  // This path takes neither a delegate nor entries. The wait of 0.2 s shows that no table build
  // was queued either.
  auto picker = KivAudioMediaListView::createFromArchive();
  runFor(0.2);
  EXPECT_EQ(picker->cellId, "cellId");
  EXPECT_FALSE(picker->listView);
  EXPECT_TRUE(picker->audioMediaOptions.empty());
  EXPECT_TRUE(picker->gestureRecognizers().empty());
  EXPECT_TRUE(picker->delegate.expired());
}

}  // namespace
}  // namespace kiv
