// Snapshots of the toolkit's own widgets as the renderer draws them.
#include <gtest/gtest.h>

#include <numbers>

#include "tests/support/Snapshot.h"
#include "ui/controls/ActivityIndicator.h"
#include "ui/controls/Button.h"
#include "ui/controls/Image.h"
#include "ui/controls/ImageView.h"
#include "ui/controls/Label.h"
#include "ui/controls/StackView.h"
#include "ui/controls/Switch.h"
#include "ui/controls/TextView.h"
#include "ui/core/MainQueue.h"
#include "ui/core/NotificationCenter.h"
#include "ui/table/TableView.h"
#include "ui/testing/StateReset.h"

namespace {

using ui::Color;
using ui::Rect;

// Sets up one widget or a small group on a plain canvas and passes the tree to EXPECT_SNAPSHOT,
// with a name that tells the pictures apart. Widgets whose parts need placing are laid out first,
// because rendering does no layout. Moving widgets are caught either by giving the snapshot a time
// or by running the main queue up to the moment wanted. The fixture resets that queue before each
// test, so such times count from the start of the test. Two small images drawn with cairo serve
// the image and button tests.
class WidgetSnapshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::testing::resetMainQueue();
    ui::testing::resetNotificationCenter();
  }

  // The opaque background gives see-through parts of a widget a known colour behind them. Tests
  // whose widgets are white pass a darker shade, so that the edges stay visible.
  static std::shared_ptr<ui::View> canvas(double width, double height, Color color = Color::white()) {
    auto view = ui::View::create();
    view->setFrame({0, 0, width, height});
    view->setBackgroundColor(color);
    return view;
  }
};

// A 40 x 20 picture whose halves and corner mark tell how it was fitted: red left, blue right, a
// yellow dot at the top-left.
std::shared_ptr<ui::Image> testPicture(ui::RenderingMode mode = ui::RenderingMode::automatic) {
  // Pixel sizes: at the scale of 2 passed below, 80 by 40 pixels make the 40 by 20 points. The
  // drawing calls up to there count in pixels too, so the halves meet at 40.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 80, 40);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 0.9, 0.1, 0.1);
  cairo_rectangle(cr, 0, 0, 40, 40);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0.1, 0.2, 0.9);
  cairo_rectangle(cr, 40, 0, 40, 40);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 1, 0.85, 0);
  cairo_arc(cr, 10, 10, 7, 0, 2 * std::numbers::pi);
  cairo_fill(cr);
  cairo_destroy(cr);
  auto image = ui::Image::create(surface, 2.0, mode);
  cairo_surface_destroy(surface);
  return image;
}

// A round glyph with a hole, used as a template (only its alpha counts).
std::shared_ptr<ui::Image> ringGlyph() {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 40, 40);
  cairo_t* cr = cairo_create(surface);
  // This grey is none of the tints used in the tests, so a glyph drawn with its own colour instead
  // of the tint would stand out.
  cairo_set_source_rgb(cr, 0.3, 0.3, 0.3);
  // Both circles belong to one path and run in the same direction. The default winding rule would
  // fill the inner one too, and the hole would be gone.
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  cairo_arc(cr, 20, 20, 18, 0, 2 * std::numbers::pi);
  cairo_arc(cr, 20, 20, 9, 0, 2 * std::numbers::pi);
  cairo_fill(cr);
  cairo_destroy(cr);
  auto image = ui::Image::create(surface, 2.0, ui::RenderingMode::alwaysTemplate);
  cairo_surface_destroy(surface);
  return image;
}

// --- Labels ---

struct AlignmentCase {
  ui::TextAlignment alignment;
  // Used for the snapshot and for the test's own name, so it must differ between cases and hold
  // only letters, digits and underscores.
  const char* name;
};

class LabelAlignmentSnapshot : public WidgetSnapshotTest, public ::testing::WithParamInterface<AlignmentCase> {};

TEST_P(LabelAlignmentSnapshot, DrawsTextAtItsAlignment) {
  auto root = canvas(220, 40, Color::white(0.95));
  auto label = ui::Label::create();
  // Wider than the text, since alignment shows only where there is room to spare. The white label
  // on a light grey canvas makes the frame's ends visible.
  label->setFrame({10, 5, 200, 30});
  label->setBackgroundColor(Color::white());
  label->setText("Participants (3)");
  label->setFont(ui::Font::boldSystemFont(15));
  label->setTextColor(Color::darkGray());
  label->setTextAlignment(GetParam().alignment);
  root->addSubview(label);
  EXPECT_SNAPSHOT(*root, "ui", std::string("label-") + GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Alignments, LabelAlignmentSnapshot,
                         ::testing::Values(AlignmentCase{ui::TextAlignment::left, "left"},
                                           AlignmentCase{ui::TextAlignment::center, "center"},
                                           AlignmentCase{ui::TextAlignment::right, "right"},
                                           AlignmentCase{ui::TextAlignment::natural, "natural"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WidgetSnapshotTest, LabelWrapsAndTruncates) {
  auto root = canvas(200, 130);
  // The same text goes into all three labels, so the pictures differ only through each label's
  // settings.
  const std::string text = "The moderator has muted everyone in the room for the lecture";
  auto wrapped = ui::Label::create();
  wrapped->setFrame({10, 10, 180, 60});
  // Only this label changes its number of lines, and its frame is 60 points high. The other two
  // keep the default in frames of 20 points and have to shorten the text.
  wrapped->setNumberOfLines(0);
  wrapped->setFont(ui::Font::systemFont(14));
  wrapped->setText(text);
  auto truncated = ui::Label::create();
  truncated->setFrame({10, 80, 180, 20});
  truncated->setFont(ui::Font::systemFont(14));
  truncated->setTextColor(Color::red());
  truncated->setText(text);
  auto middle = ui::Label::create();
  middle->setFrame({10, 100, 180, 20});
  middle->setFont(ui::Font::systemFont(14));
  // The label above keeps the default line break mode, so the two lines show the cut in different
  // places.
  middle->setLineBreakMode(ui::LineBreakMode::byTruncatingMiddle);
  middle->setText(text);
  root->addSubview(wrapped);
  root->addSubview(truncated);
  root->addSubview(middle);
  EXPECT_SNAPSHOT(*root, "ui", "label-wrapping");
}

// --- Buttons ---

struct ButtonCase {
  const char* name;
  // Filled by position in the case list below, so the order must stay: {"disabled", false, false,
  // false} means not selected, not highlighted and not enabled.
  bool selected, highlighted, enabled;
};

class ButtonStateSnapshot : public WidgetSnapshotTest, public ::testing::WithParamInterface<ButtonCase> {};

// Every case gets the same button with the values for all states, and only the last three setters
// pick the state shown. A value that leaks from one state into another therefore changes a
// picture.
TEST_P(ButtonStateSnapshot, ShowsTheCurrentStatesValues) {
  auto root = canvas(160, 60, Color::white(0.9));
  auto button = ui::Button::create();
  button->setFrame({10, 10, 140, 40});
  button->setCornerRadius(8);
  button->setTitle("Mute");
  // No title is given for highlighted or disabled, so those two pictures also show which title the
  // button falls back on.
  button->setTitle("Unmute", ui::ControlState::selected);
  button->setTitleColor(Color::white());
  button->setTitleColor(Color::darkGray(), ui::ControlState::highlighted);
  button->setTitleColor(Color::lightGray(), ui::ControlState::disabled);
  button->setBackgroundColor(Color::rgba(0.1, 0.4, 0.9), ui::ControlState::normal);
  button->setBackgroundColor(Color::red(), ui::ControlState::selected);
  button->setBackgroundColor(Color::white(0.8), ui::ControlState::highlighted);
  button->setBackgroundColor(Color::white(0.95), ui::ControlState::disabled);
  // A template image, set without a state. It takes the white tint set next rather than its own
  // grey.
  button->setImage(ringGlyph());
  button->setTintColor(Color::white());
  button->imageView()->setContentMode(ui::ContentMode::aspectFit);
  button->setSelected(GetParam().selected);
  button->setHighlighted(GetParam().highlighted);
  button->setEnabled(GetParam().enabled);
  root->addSubview(button);
  // Places the title and the image inside the button. Rendering leaves pending layout alone, so
  // this has to come before the snapshot.
  root->layoutIfNeeded();
  EXPECT_SNAPSHOT(*root, "ui", std::string("button-") + GetParam().name);
}

// Each case departs from normal in one flag only. Combinations, such as selected and highlighted
// together, are not drawn.
INSTANTIATE_TEST_SUITE_P(States, ButtonStateSnapshot,
                         ::testing::Values(ButtonCase{"normal", false, false, true},
                                           ButtonCase{"highlighted", false, true, true},
                                           ButtonCase{"selected", true, false, true},
                                           ButtonCase{"disabled", false, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Switches ---

TEST_F(WidgetSnapshotTest, SwitchOffAndOn) {
  auto root = canvas(140, 45);
  auto off = ui::Switch::create();
  off->setFrame({10, 7, 51, 31});
  auto on = ui::Switch::create();
  on->setFrame({75, 7, 51, 31});
  // Without the second argument the change is not animated, so the snapshot shows the switch at
  // rest, unlike the sliding test below.
  on->setOn(true);
  root->addSubview(off);
  root->addSubview(on);
  EXPECT_SNAPSHOT(*root, "ui", "switch-off-on");
}

TEST_F(WidgetSnapshotTest, SwitchKnobSlidesWhileAnimating) {
  auto root = canvas(70, 45);
  auto toggle = ui::Switch::create();
  toggle->setFrame({10, 7, 51, 31});
  root->addSubview(toggle);
  toggle->setOn(true, true);
  // The queue is not run here. The snapshot is asked for half the duration after the start, and
  // the knob's place follows from that time alone.
  EXPECT_SNAPSHOT(*root, "ui", "switch-sliding", {.time = ui::Switch::kToggleDuration / 2});
}

// --- Image views, spinners, text views, stacks ---

TEST_F(WidgetSnapshotTest, ImageViewContentModesAndTint) {
  auto root = canvas(290, 60, Color::white(0.85));
  // Each mode comes with its x: frames 45 wide and 10 apart, from 10 to 220. The tinted glyph
  // follows at 230.
  const std::pair<ui::ContentMode, double> modes[] = {{ui::ContentMode::scaleToFill, 10},
                                                      {ui::ContentMode::aspectFit, 65},
                                                      {ui::ContentMode::aspectFill, 120},
                                                      {ui::ContentMode::center, 175}};
  for (const auto& [mode, x] : modes) {
    auto view = ui::ImageView::create(testPicture());
    // The frame's shape differs from the picture's 40 by 20 on purpose. Fitting the width scales
    // by 45 / 40 = 1.125 and filling the height by 40 / 20 = 2, so the modes give clearly
    // different results.
    view->setFrame({x, 10, 45, 40});
    view->setBackgroundColor(Color::white());
    view->setContentMode(mode);
    // Needed for aspectFill: at twice its size the picture is 80 wide in a frame of 45, and
    // unclipped it would run over the 10 points between neighbours.
    view->setClipsToBounds(true);
    root->addSubview(view);
  }
  auto tinted = ui::ImageView::create(ringGlyph());
  // Twice the glyph's 20 by 20 points, so the ring is also enlarged while it is tinted.
  tinted->setFrame({230, 10, 40, 40});
  tinted->setContentMode(ui::ContentMode::aspectFit);
  tinted->setTintColor(Color::rgba(0.1, 0.6, 0.2));
  root->addSubview(tinted);
  EXPECT_SNAPSHOT(*root, "ui", "imageview-modes");
}

TEST_F(WidgetSnapshotTest, SpinnerTurnsWithTime) {
  auto root = canvas(100, 50, Color::darkGray());
  auto medium = ui::ActivityIndicator::create();
  medium->setFrame({15, 15, 20, 20});
  medium->setColor(Color::white());
  auto large = ui::ActivityIndicator::create(ui::ActivityIndicatorStyle::large);
  large->setFrame({50, 6, 37, 37});
  large->setColor(Color::white());
  root->addSubview(medium);
  root->addSubview(large);
  medium->startAnimating();
  large->startAnimating();
  // Both snapshots draw the same tree, and the queue does not run between them. Whatever differs
  // comes from the time passed in.
  EXPECT_SNAPSHOT(*root, "ui", "spinner-start", {.time = 0});
  EXPECT_SNAPSHOT(*root, "ui", "spinner-quarter", {.time = 0.25});
}

TEST_F(WidgetSnapshotTest, TextViewSizedToFitAndStack) {
  // Sized by its own measurement, the text view must show every line without clipping.
  auto text = ui::TextView::create();
  text->setBorderWidth(1);
  text->setBorderColor(Color::lightGray());
  text->setCornerRadius(6);
  text->setContentInset({6, 8, 6, 8});
  text->setFont(ui::Font::systemFont(14));
  text->setTextColor(Color::darkGray());
  text->setText("Hello everyone, can you hear me? The slides are coming up next.");
  // Comes after the insets, font and text, because the measured height depends on them. The width
  // asked about must equal the frame's width of 220, or the lines would break elsewhere than
  // measured.
  text->setFrame({10, 10, 220, text->sizeThatFits({220, 0}).height});
  auto stack = ui::StackView::create();
  // Follows the text view's measured end, and the canvas below is sized from the stack in turn.
  // This is why the root is created last.
  stack->setFrame({10, text->frame().maxY() + 10, 220, 30});
  // Three items with two gaps of 6 share 220 points: (220 - 12) / 3 is about 69.3 each, so inner
  // edges fall between whole points.
  stack->setDistribution(ui::StackDistribution::fillEqually);
  stack->setSpacing(6);
  for (Color c : {Color::red(), Color::green(), Color::blue()}) {
    auto item = ui::View::create();
    item->setBackgroundColor(c);
    item->setCornerRadius(4);
    stack->addArrangedSubview(item);
  }
  auto root = canvas(240, stack->frame().maxY() + 10);
  root->addSubview(text);
  root->addSubview(stack);
  // The coloured items are never given frames here. They get them from the stack during this
  // layout.
  root->layoutIfNeeded();
  EXPECT_SNAPSHOT(*root, "ui", "textview-stack");
}

// --- Tables ---

class TextCell : public ui::TableViewCell {
 public:
  // The table test does not call this itself: it registers the type under "row" and receives its
  // cells by dequeuing.
  static std::shared_ptr<TextCell> create(ui::CellStyle style, const std::string& id) {
    auto cell = std::shared_ptr<TextCell>(new TextCell(style, id));
    cell->label->setFont(ui::Font::systemFont(15));
    cell->label->setAutoresizingMask(ui::Autoresizing::flexibleWidth | ui::Autoresizing::flexibleHeight);
    cell->contentView()->addSubview(cell->label);
    return cell;
  }
  using TableViewCell::TableViewCell;
  void layoutSubviews() override {
    // The base class goes first, since the content view's bounds are read straight afterwards. In
    // the opposite order the label could be sized from the old bounds.
    TableViewCell::layoutSubviews();
    label->setFrame(contentView()->bounds().inset({0, 15, 0, 15}));
  }
  // Created together with the cell, so create and layoutSubviews can use it without checking for
  // null.
  std::shared_ptr<ui::Label> label = ui::Label::create();
};

// Feeds the table three sections of four rows and a header for each. It keeps no state: every
// answer follows from the section and row asked for, so one object can serve as data source and
// delegate.
class Roster : public ui::TableViewDataSource, public ui::TableViewDelegate {
 public:
  int numberOfSections(ui::TableView&) override { return 3; }
  int numberOfRowsInSection(ui::TableView&, int) override { return 4; }
  std::shared_ptr<ui::TableViewCell> cellForRowAt(ui::TableView& table, const ui::IndexPath& path) override {
    auto cell = table.dequeueReusableCellAs<TextCell>("row", path);
    // Set on every request, because a reused cell may still hold another row's text. Indexes count
    // from 0 and the text from 1, so section 1, row 1 reads "Participant 2.2".
    cell->label->setText("Participant " + std::to_string(path.section + 1) + "." + std::to_string(path.row + 1));
    return cell;
  }
  double heightForHeaderInSection(ui::TableView&, int) override { return 28; }
  std::shared_ptr<ui::View> viewForHeaderInSection(ui::TableView&, int section) override {
    auto header = ui::Label::create();
    header->setBackgroundColor(Color::white(0.9));
    header->setFont(ui::Font::boldSystemFont(13));
    header->setTextColor(Color::gray());
    header->setTextAlignment(ui::TextAlignment::center);
    // The last branch takes every section after the second. With three sections that is only
    // section 2.
    header->setText(section == 0 ? "Moderators" : section == 1 ? "Participants" : "Guests");
    return header;
  }
};

TEST_F(WidgetSnapshotTest, TableWithHeadersMidScroll) {
  auto root = canvas(240, 240, Color::white(0.8));
  auto table = ui::TableView::create({10, 10, 220, 220}, ui::TableViewStyle::plain);
  table->setBackgroundColor(Color::white());
  table->setCornerRadius(10);
  table->setClipsToBounds(true);
  // Must come before the first layout, as Roster dequeues its cells under this identifier.
  table->registerCell<TextCell>("row");
  // The local pointer keeps the roster alive to the end of the test, however the table holds its
  // data source and delegate.
  auto roster = std::make_shared<Roster>();
  table->setDataSource(roster);
  table->setDelegate(roster);
  root->addSubview(table);
  // Laid out once before scrolling, so the table has its rows and content in place when the offset
  // is set. The second layout brings in the rows for the new offset.
  root->layoutIfNeeded();
  table->setContentOffset({0, 150});
  root->layoutIfNeeded();
  table->selectRow(ui::IndexPath(1, 1));  // "Participant 2.2" shows the grey selection
  // A table without cells would still give a picture, an empty one. Stopping here names the cause
  // instead of leaving a snapshot that differs.
  ASSERT_FALSE(table->visibleCells().empty());
  EXPECT_SNAPSHOT(*root, "ui", "table-mid-scroll");
}

// --- Animations ---

TEST_F(WidgetSnapshotTest, PanelHalfWayThroughAFade) {
  auto root = canvas(200, 100, Color::rgba(0.2, 0.3, 0.4));
  auto panel = ui::View::create();
  panel->setFrame({20, 20, 160, 60});
  panel->setBackgroundColor(Color::white());
  panel->setCornerRadius(12);
  auto title = ui::Label::create();
  title->setFrame({0, 0, 160, 60});
  title->setText("Chat");
  title->setFont(ui::Font::boldSystemFont(20));
  title->setTextAlignment(ui::TextAlignment::center);
  panel->addSubview(title);
  root->addSubview(panel);
  // The start of the fade, set outside the animation so that it takes effect at once. Inside the
  // block it would become part of the animation.
  panel->setAlpha(0);
  ui::View::animate(1.0, 0, ui::AnimationOptions::curveLinear, [&] { panel->setAlpha(1); });
  // Moves the clock itself, where other tests pass a time to the snapshot. The linear curve makes
  // the alpha 0.5, so the white panel over the canvas comes out near (0.6, 0.65, 0.7), and its
  // title fades with it.
  ui::MainQueue::main().runFor(0.5);
  EXPECT_SNAPSHOT(*root, "ui", "fade-half-way");
}

}  // namespace
