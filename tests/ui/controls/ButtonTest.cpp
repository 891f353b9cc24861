/*
 * Checks how a button picks its image, title and colours from its state, how it sizes itself and
 * places its image view, and how touches reach its targets. The enabled, highlighted and selected
 * flags select a value, falling back to the normal one, and the result must show both in the
 * button's own accessors and in its subviews. Images are compared by pointer, so several of the
 * same size still tell the states apart.
 */
#include "ui/controls/Button.h"

#include <gtest/gtest.h>

#include "tests/ui/controls/TempPng.h"

namespace ui {
namespace {

// An image of w x h points (scale 1), distinguishable by identity.
std::shared_ptr<Image> makeImage(int w, int h) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  auto image = Image::create(s);
  // The local reference is dropped straight away, so the image must keep its pixels alive by
  // itself.
  cairo_surface_destroy(s);
  return image;
}

struct Flags {
  bool enabled, highlighted, selected;
};

// Sets all three flags each time, so that a case does not inherit a flag from the case before it.
void apply(Button& b, Flags f) {
  b.setEnabled(f.enabled);
  b.setHighlighted(f.highlighted);
  b.setSelected(f.selected);
}

TEST(ButtonTest, ImageAndTitleFollowStateWithFallbackToNormal) {
  auto normal = makeImage(10, 10), selected = makeImage(10, 10), disabled = makeImage(10, 10);
  auto b = Button::create();
  b->setImage(normal, ControlState::normal);
  b->setImage(selected, ControlState::selected);
  b->setImage(disabled, ControlState::disabled);
  b->setTitle("Off", ControlState::normal);
  b->setTitle("On", ControlState::selected);

  struct Case {
    Flags flags;
    std::shared_ptr<Image> image;
    std::string title;
  } cases[] = {
      {{true, false, false}, normal, "Off"},
      {{true, false, true}, selected, "On"},
      {{true, true, false}, normal, "Off"},    // no highlighted values: normal
      {{true, true, true}, selected, "On"},    // highlighted while selected: selected
      {{false, false, false}, disabled, "Off"},  // disabled image, normal title
      {{false, false, true}, disabled, "On"},
  };
  for (const auto& c : cases) {
    apply(*b, c.flags);
    SCOPED_TRACE(::testing::Message() << "enabled=" << c.flags.enabled << " highlighted=" << c.flags.highlighted
                                      << " selected=" << c.flags.selected);
    EXPECT_EQ(b->currentImage(), c.image);
    EXPECT_EQ(b->currentTitle(), c.title);
    // The subviews the renderer draws show the same values.
    EXPECT_EQ(b->imageView()->image(), c.image);
    EXPECT_EQ(b->titleLabel()->text(), c.title);
  }
}

TEST(ButtonTest, ColoursFallBackToNormalThenToDefaults) {
  auto b = Button::create();
  EXPECT_EQ(b->currentTitleColor(), Color::white());  // custom buttons default to white titles
  EXPECT_EQ(b->currentBackgroundColor(), std::nullopt);
  b->setBackgroundColor(Color::green());  // the view's own background
  EXPECT_EQ(b->currentBackgroundColor(), Color::green());
  b->setTitleColor(Color::black(), ControlState::normal);
  b->setBackgroundColor(Color::red(), ControlState::selected);
  b->setSelected(true);
  EXPECT_EQ(b->currentTitleColor(), Color::black());
  EXPECT_EQ(b->currentBackgroundColor(), Color::red());
  EXPECT_EQ(b->titleLabel()->textColor(), Color::black());
  // The button is still selected, but with that entry gone and no background set for the normal
  // state, the view's own green shows again.
  b->setBackgroundColor(std::nullopt, ControlState::selected);  // removing a state's value
  EXPECT_EQ(b->currentBackgroundColor(), Color::green());
}

TEST(ButtonTest, RemovingTheOnlyImageLeavesNone) {
  auto b = Button::create();
  b->setImage(makeImage(4, 4));
  b->setSelected(true);
  // Takes away the image that the selected state was falling back to, so there is nothing left to
  // show and the image view hides.
  b->setImage(nullptr);
  EXPECT_EQ(b->currentImage(), nullptr);
  EXPECT_TRUE(b->imageView()->isHidden());
}

TEST(ButtonTest, IntrinsicSizeComesFromImageOrTitle) {
  auto imageButton = Button::create();
  imageButton->setImage(makeImage(24, 18));
  EXPECT_EQ(imageButton->intrinsicContentSize(), (Size{24, 18}));

  auto titled = Button::create();
  titled->setTitle("Release");
  titled->titleLabel()->setFont(Font::systemFont(16));
  Size text = TextLayout::measure("Release", titled->titleLabel()->textStyle(), 0);
  // A title adds 12 points to the text height and nothing to the width, while a button with
  // neither image nor title still reports 30 by 34.
  EXPECT_EQ(titled->intrinsicContentSize(), (Size{text.width, text.height + 12}));

  EXPECT_EQ(Button::create()->intrinsicContentSize(), (Size{30, 34}));
}

TEST(ButtonTest, ImageViewIsFittedIntoTheBoundsAndKeepsItsContentMode) {
  auto b = Button::create();
  b->setImage(makeImage(64, 64));
  b->imageView()->setContentMode(ContentMode::aspectFill);
  // Bounds smaller than the 64 by 64 image shrink the image view to fit. In 100 by 80 it keeps its
  // own size and is centred, at (100 - 64) / 2 = 18 and (80 - 64) / 2 = 8.
  b->setFrame({0, 0, 40, 40});
  EXPECT_EQ(b->imageView()->frame(), (Rect{0, 0, 40, 40}));
  EXPECT_EQ(b->imageView()->contentMode(), ContentMode::aspectFill);
  b->setFrame({0, 0, 100, 80});
  EXPECT_EQ(b->imageView()->frame(), (Rect{18, 8, 64, 64}));  // image size, centred
}

TEST(ButtonTest, SubviewsDoNotTakeTheTouch) {
  auto b = Button::create();
  b->setImage(makeImage(20, 20));
  b->setFrame({0, 0, 40, 40});
  // The point lies over the image view, yet the hit must be the button itself, or touches on the
  // image would miss its highlighting and actions.
  EXPECT_EQ(b->hitTest({20, 20}).get(), b.get());
}

struct Target {
  int calls = 0;
};

TEST(ButtonTest, HostActionSurvivesTheKitsAndRepeatsAreKeptOnce) {
  auto b = Button::create();
  auto host = std::make_shared<Target>();
  auto kit = std::make_shared<Target>();
  // Each pass of the loop hands over a new closure with the same target, name and event, so those
  // decide what counts as a repeat, not the closure. The count is therefore 2, one for the host
  // and one for the kit.
  b->addTarget(host, "hostTap", ControlEvent::touchDown, [h = host.get()](Control&) { ++h->calls; });
  for (int i = 0; i < 2; ++i)  // the kit lays out its buttons again after every list change
    b->addTarget(kit, "selfMuteAudio", ControlEvent::touchDown, [k = kit.get()](Control&) { ++k->calls; });
  EXPECT_EQ(b->targetCount(ControlEvent::touchDown), 2u);

  b->touchBegan({5, 5});
  EXPECT_EQ(host->calls, 1);
  EXPECT_EQ(kit->calls, 1);
  EXPECT_TRUE(b->isHighlighted());
  b->touchEnded({5, 5});
  EXPECT_FALSE(b->isHighlighted());
  EXPECT_EQ(host->calls, 1);  // touch-down actions do not run again on release
}

}  // namespace
}  // namespace ui
