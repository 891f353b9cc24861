// Pixel-level checks of the renderer on plain views: geometry at each scale, skipping, group
// opacity, clipping, corners, borders, scroll offsets, presentation values and PNG files.
#include "ui/render/Renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <vector>

#include "ui/controls/Image.h"
#include "ui/controls/ImageView.h"
#include "ui/core/MainQueue.h"
#include "ui/core/NotificationCenter.h"
#include "ui/core/View.h"
#include "ui/testing/StateReset.h"

namespace {

using ui::Color;
using ui::Rect;
using ui::View;
using ui::render::renderToSurface;
using ui::render::Surface;

// Draws small trees of flat-coloured views into an in-memory surface and compares single pixels
// with exact colours. The tests build their trees with this helper, hand them to renderToSurface
// with a scale and sometimes a time, and read the result back through at, which unpacks a pixel
// into an Rgba. The fixture gives every test a fresh white root of 40 by 30 points and a reset
// queue, so animation times can be counted from zero. Tests that loop over cases build their own
// scene in each pass, so that views of one case do not pile up under the next.
std::shared_ptr<View> makeView(Rect frame, std::optional<Color> color) {
  auto view = View::create();
  view->setFrame(frame);
  view->setBackgroundColor(color);
  return view;
}

// Channels to 0..255 so that expectations read as colours.
struct Rgba {
  // The order matters: at and the constants below fill the struct by position, red first and alpha
  // last.
  int r, g, b, a;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};
// Lets a failed EXPECT_EQ print the two colours as numbers. It has to stand in the same namespace
// as Rgba for the test library to find it.
std::ostream& operator<<(std::ostream& os, const Rgba& c) {
  return os << "rgba(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}
// A pixel is packed with alpha in the top byte, then red, green and blue, so 0xffff0000 becomes
// {255, 0, 0, 255}. The channels are not divided by alpha, which makes no difference to the opaque
// and fully clear colours expected here.
Rgba at(const Surface& s, int x, int y) {
  const uint32_t p = s.pixel(x, y);
  return {int((p >> 16) & 0xff), int((p >> 8) & 0xff), int(p & 0xff), int(p >> 24)};
}
constexpr Rgba kWhite{255, 255, 255, 255};
constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kBlue{0, 0, 255, 255};
// What a pixel reads as when nothing was painted on it: alpha is zero as well, unlike black.
constexpr Rgba kClear{0, 0, 0, 0};

class RendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::testing::resetMainQueue();
    ui::testing::resetNotificationCenter();
    // The origin is larger than the size, so if it were applied, the subviews would land outside
    // the surface and the colour checks would fail.
    root = makeView({100, 100, 40, 30}, Color::white());  // the root's own origin is not drawn
  }
  std::shared_ptr<View> root;
};

class RendererScaleTest : public RendererTest, public ::testing::WithParamInterface<double> {};

// At scale 2 the surface is 80 by 60 and the subview covers x 10 to 29 and y 20 to 27. The far
// edge is exclusive: px(15) = 30 is the first white column, and px(15) - 1 = 29 the last red one.
TEST_P(RendererScaleTest, PlacesSubviewsInPointsTimesScale) {
  const double scale = GetParam();
  root->addSubview(makeView({5, 10, 10, 4}, Color::red()));
  const Surface s = renderToSurface(*root, {.scale = scale});
  ASSERT_TRUE(s);
  EXPECT_EQ(s.width(), int(40 * scale));
  EXPECT_EQ(s.height(), int(30 * scale));
  auto px = [&](double x) { return int(std::floor(x * scale)); };
  EXPECT_EQ(at(s, px(5), px(10)), kRed);           // top-left pixel of the subview
  EXPECT_EQ(at(s, px(15) - 1, px(14) - 1), kRed);  // bottom-right pixel
  EXPECT_EQ(at(s, px(15), px(10)), kWhite);        // just right of it
  EXPECT_EQ(at(s, px(5), px(14)), kWhite);         // just below it
  EXPECT_EQ(at(s, px(5) - 1, px(10)), kWhite);     // just left of it
}

// Test names may hold only letters, digits and underscores, so the scale is cut to an integer: x1,
// x2, x3. A scale of 1.5 added here would become x1 too and clash with 1.0.
INSTANTIATE_TEST_SUITE_P(Scales, RendererScaleTest, ::testing::Values(1.0, 2.0, 3.0),
                         [](const auto& info) { return "x" + std::to_string(static_cast<int>(info.param)); });

TEST_F(RendererTest, FractionalSizesRoundUpToWholePixels) {
  root->setFrame({0, 0, 10.2, 5.5});
  const Surface s = renderToSurface(*root, {.scale = 3});
  // 10.2 x 3 = 30.6 and 5.5 x 3 = 16.5, so cutting the fraction off would give 30 by 16 and lose
  // the last partly covered column and row.
  EXPECT_EQ(s.width(), 31);
  EXPECT_EQ(s.height(), 17);
}

// An area of zero is reported through a surface that tests false, and writing such a surface
// returns false. The target folder exists, so the failure comes from the surface and not from the
// path.
TEST_F(RendererTest, ViewWithoutAreaGivesNoImage) {
  root->setFrame({0, 0, 0, 20});
  EXPECT_FALSE(renderToSurface(*root));
  EXPECT_FALSE(ui::render::writePng(Surface(), (std::filesystem::temp_directory_path() / "kiv-none.png").string()));
}

TEST_F(RendererTest, BackgroundOptionFillsBehindATransparentRoot) {
  // The fixture's white background would cover the option's colour, so it is taken away first.
  // Without the option the same pixel stays clear.
  root->setBackgroundColor(std::nullopt);
  EXPECT_EQ(at(renderToSurface(*root, {.scale = 1}), 3, 3), kClear);
  EXPECT_EQ(at(renderToSurface(*root, {.scale = 1, .background = Color::blue()}), 3, 3), kBlue);
}

TEST_F(RendererTest, SkipsHiddenAndNearlyTransparentSubtrees) {
  struct Case {
    bool hidden;
    double alpha;
    bool drawn;
  };
  // The case of 0.009 needs the exact comparison below: red blended at that alpha over white would
  // give about {255, 253, 253}, which is not kWhite. So the test tells a skipped subtree from one
  // drawn very faintly.
  for (const Case c : {Case{true, 1.0, false}, Case{false, 0.009, false}, Case{false, 0.0, false},
                       Case{false, 1.0, true}}) {
    SCOPED_TRACE(::testing::Message() << "hidden " << c.hidden << " alpha " << c.alpha);
    // The parent has no colour of its own, so red can come only from its child. That shows that
    // hiding or fading a view takes its subviews along.
    auto parent = makeView({0, 0, 20, 20}, std::nullopt);
    parent->addSubview(makeView({0, 0, 10, 10}, Color::red()));
    parent->setHidden(c.hidden);
    parent->setAlpha(c.alpha);
    auto scene = makeView({0, 0, 20, 20}, Color::white());
    scene->addSubview(parent);
    EXPECT_EQ(at(renderToSurface(*scene, {.scale = 1}), 5, 5), c.drawn ? kRed : kWhite);
  }
}

TEST_F(RendererTest, AlphaAppliesToTheSubtreeAsOneGroup) {
  // Two overlapping opaque children under a half-transparent parent: the overlap must not be
  // darker than the rest, as it would be if each child were faded on its own.
  auto parent = makeView({0, 0, 30, 10}, std::nullopt);
  parent->setAlpha(0.5);
  parent->addSubview(makeView({0, 0, 20, 10}, Color::black()));
  parent->addSubview(makeView({10, 0, 20, 10}, Color::black()));
  root->addSubview(parent);
  const Surface s = renderToSurface(*root, {.scale = 1});
  const Rgba single = at(s, 5, 5), overlap = at(s, 15, 5);
  // Black at half opacity over white is 127.5, hence the tolerance of one for rounding. Fading the
  // children separately would leave about 64 where they overlap.
  EXPECT_NEAR(single.r, 128, 1);
  EXPECT_EQ(overlap, single);
  // The children together end at x 30, so this pixel shows that the group leaves the rest of the
  // root alone.
  EXPECT_EQ(at(s, 35, 5), kWhite);
}

TEST_F(RendererTest, ClipsToBoundsCutsSubviewsAtTheEdge) {
  for (bool clips : {false, true}) {
    SCOPED_TRACE(clips ? "clipping" : "not clipping");
    auto box = makeView({0, 0, 10, 10}, Color::blue());
    box->setClipsToBounds(clips);
    // The child spans 5 to 25 in both directions and the box ends at 10. Pixel 7 lies in both and
    // is red either way, while pixel 15 lies in the child only and depends on the clip.
    box->addSubview(makeView({5, 5, 20, 20}, Color::red()));
    auto scene = makeView({0, 0, 30, 30}, Color::white());
    scene->addSubview(box);
    const Surface s = renderToSurface(*scene, {.scale = 1});
    EXPECT_EQ(at(s, 7, 7), kRed);
    EXPECT_EQ(at(s, 2, 2), kBlue);
    EXPECT_EQ(at(s, 15, 15), clips ? kWhite : kRed);
  }
}

TEST_F(RendererTest, CornerRadiusRoundsTheBackgroundAndTheClip) {
  auto card = makeView({0, 0, 20, 20}, Color::blue());
  card->setCornerRadius(8);
  card->setClipsToBounds(true);
  auto fill = makeView({0, 10, 20, 10}, Color::red());  // covers the lower corners
  card->addSubview(fill);
  root->addSubview(card);
  // At scale 2 the card is 40 by 40 pixels and its radius 16, so the top edge is straight from x
  // 16 to 23. That is why x = 20 is sampled for the edge. The red child starts at row 20, so rows
  // 38 and 39 would be red without a clip.
  const Surface s = renderToSurface(*root, {.scale = 2});
  EXPECT_EQ(at(s, 0, 0), kWhite);    // outside the upper-left curve
  EXPECT_EQ(at(s, 20, 2), kBlue);    // upper edge, away from the corners
  EXPECT_EQ(at(s, 0, 39), kWhite);   // the red child is clipped off the lower-left corner
  EXPECT_EQ(at(s, 20, 38), kRed);
}

// A card on whole pixels with rounded corners that clips, its subviews placed in the bands
// between its corners, across its corners, translucent, reaching a corner through a subview,
// scrolled into a corner, or inside a second rounded card: at every scale the card's corners cut
// exactly what reaches them, and everywhere else the picture is the one the same card with
// square corners gives (a row between the corners with edges between pixels included: only what
// reaches a corner is drawn under the curve; what does is placed on whole points here, since a
// shape drawn under a curved clip covers its own edge pixels a little differently).
struct RoundedClipCase {
  const char* name;
  // Receives an empty clipping card of 40 by 40 points. It runs twice for each scale, for the
  // rounded and for the square card, so it must build new views on every call and give the same
  // content each time.
  std::function<void(View& card)> fill;
};

TEST_F(RendererTest, ARoundedClipCutsWhatReachesItsCornersAndNothingElse) {
  const std::vector<RoundedClipCase> cases = {
      {"a row in the band between the corners", [](View& card) { card.addSubview(makeView({0, 12.5, 40, 15}, Color::red())); }},
      {"a row between the left and right corners",
       [](View& card) { card.addSubview(makeView({11, 0, 18, 40}, Color::red())); }},
      {"a child over the whole card", [](View& card) { card.addSubview(makeView({0, 0, 40, 40}, Color::red())); }},
      {"a translucent child over the whole card",
       [](View& card) {
         auto child = makeView({0, 0, 40, 40}, Color::red());
         child->setAlpha(0.5);
         card.addSubview(child);
       }},
      {"a translucent row in the band with a subview in a corner",
       [](View& card) {
         auto row = makeView({0, 15, 40, 10}, Color::blue());
         row->setAlpha(0.6);
         // The row spans y 15 to 25, clear of the corners, which take the first and last 10
         // points. The subview sits at card y 15 + 12 = 27 to 40 and x 30 to 40, so judging the
         // row by its own frame would miss the corner it reaches.
         row->addSubview(makeView({30, 12, 10, 13}, Color::red()));  // down into the lower-right corner
         card.addSubview(row);
       }},
      {"a row in the band whose subview reaches a corner",
       [](View& card) {
         auto row = makeView({0, 12, 40, 15}, Color::blue());
         // Lands at card x -2 to 10 and y 12 - 14 = -2 to 10. It fills the upper-left corner and
         // also sticks out of the card by two points, so the straight edges have to cut as well.
         row->addSubview(makeView({-2, -14, 12, 12}, Color::red()));
         card.addSubview(row);
       }},
      {"a row scrolled into the upper corners",
       [](View& card) {
         // With the bounds starting at y 20, the child at 20 to 29 is shown at 0 to 9, inside the
         // upper corners. Without taking off the scroll offset it would seem to lie between the
         // corners.
         card.setBounds({0, 20, 40, 40});
         card.addSubview(makeView({0, 20, 40, 9}, Color::red()));
       }},
      {"a second rounded card in the band, its child in its corners",
       [](View& card) {
         // The inner card spans y 12 to 28, between the outer corners, and keeps its own radius of
         // 5 in both pictures. Its curves must therefore come out the same whether the outer card
         // is rounded or square.
         auto inner = makeView({5, 12, 30, 16}, Color::blue());
         inner->setCornerRadius(5);
         inner->setClipsToBounds(true);
         inner->addSubview(makeView({0, 0, 30, 16}, Color::red()));
         card.addSubview(inner);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (double scale : {1.0, 2.0, 3.0}) {
      SCOPED_TRACE("scale " + std::to_string(scale));
      // Only the outer radius differs between two calls. The card has no background, so whatever
      // is not white in the result was drawn by its subviews.
      auto draw = [&](double radius) {
        auto scene = makeView({0, 0, 60, 60}, Color::white());
        auto card = makeView({10, 10, 40, 40}, std::nullopt);
        card->setCornerRadius(radius);
        card->setClipsToBounds(true);
        c.fill(*card);
        scene->addSubview(card);
        return renderToSurface(*scene, {.scale = scale});
      };
      const Surface rounded = draw(10), square = draw(0);
      // Pixel limits of the card and of its corner squares, with one pixel to spare. At scale 1
      // they are corner = 11, from = 10 and to = 50.
      const int corner = static_cast<int>(std::ceil(10 * scale)) + 1, from = static_cast<int>(10 * scale),
                to = static_cast<int>(50 * scale);
      long differing = 0;
      for (int y = 0; y < rounded.height(); ++y)
        for (int x = 0; x < rounded.width(); ++x) {
          // Near a corner means near in both directions. At scale 1 these are the squares of 9 to
          // 20 and 39 to 50 on each axis, so edge pixels between two corners are still compared.
          const bool inCorner = (x < from + corner || x >= to - corner) && (y < from + corner || y >= to - corner) &&
                                x >= from - 1 && x <= to && y >= from - 1 && y <= to;
          if (!inCorner && rounded.pixel(x, y) != square.pixel(x, y)) ++differing;
        }
      // One count for the whole picture keeps a failure readable, where an expectation for each
      // pixel could print thousands of lines.
      EXPECT_EQ(differing, 0) << "pixels away from the corners differ from the square card's";
      // The very corners of the card lie outside its curve: nothing of its subviews shows there;
      // just inside the curve, what shows is what the square card shows.
      for (auto [x, y] : {std::pair{from, from}, std::pair{to - 1, from}, std::pair{from, to - 1}, std::pair{to - 1, to - 1}})
        EXPECT_EQ(at(rounded, x, y), kWhite) << "at " << x << ", " << y;
      // One pixel less than the radius: 9, 19 and 29 for the three scales. The sampled pixel then
      // touches the centre of the corner's arc, well inside the curve.
      const int in = corner - 2;
      for (auto [x, y] : {std::pair{from + in, from + in}, std::pair{to - 1 - in, from + in}, std::pair{from + in, to - 1 - in},
                          std::pair{to - 1 - in, to - 1 - in}})
        EXPECT_EQ(at(rounded, x, y), at(square, x, y)) << "at " << x << ", " << y;
    }
  }
}

TEST_F(RendererTest, BorderLiesInsideTheBoundsOverTheSubviews) {
  auto box = makeView({0, 0, 20, 20}, Color::white());
  box->setBorderWidth(2);
  box->setBorderColor(Color::blue());
  // Covers the whole box, so a border drawn before the subviews would be hidden and the pixels at
  // x 0 and 1 would be red.
  box->addSubview(makeView({0, 0, 20, 20}, Color::red()));
  root->addSubview(box);
  const Surface s = renderToSurface(*root, {.scale = 1});
  EXPECT_EQ(at(s, 0, 10), kBlue);
  EXPECT_EQ(at(s, 1, 10), kBlue);
  EXPECT_EQ(at(s, 2, 10), kRed);
  EXPECT_EQ(at(s, 19, 10), kBlue);
  EXPECT_EQ(at(s, 20, 10), kWhite);
}

TEST_F(RendererTest, BoundsOriginScrollsTheSubviews) {
  auto scroller = makeView({0, 0, 40, 30}, Color::white());
  scroller->addSubview(makeView({0, 20, 10, 5}, Color::red()));
  scroller->setBounds({0, 15, 40, 30});
  const Surface s = renderToSurface(*scroller, {.scale = 1});
  EXPECT_EQ(at(s, 2, 7), kRed);   // content y 22 shows at 22 - 15
  // Row 22 shows content y 37, below the child. If the bounds origin were ignored, the child would
  // lie at 20 to 24 and this pixel would be red.
  EXPECT_EQ(at(s, 2, 22), kWhite);
}

TEST_F(RendererTest, DrawsPresentationValuesAtTheGivenTime) {
  auto panel = makeView({0, 0, 10, 30}, Color::red());
  root->addSubview(panel);
  View::animate(1.0, 0, 1.0, 0, ui::AnimationOptions::layoutSubviews, [&] { panel->setFrame({30, 0, 10, 30}); });
  // Finds the first fully red pixel in one row. A column that the panel covers only in part is a
  // blend and is passed over, so an edge at 14.4 is reported as 15. With no red at all the result
  // is -1, which none of the checks accept.
  auto leftEdge = [&](double time) {
    const Surface s = renderToSurface(*root, {.scale = 1, .time = time});
    for (int x = 0; x < s.width(); ++x)
      if (at(s, x, 15) == kRed) return x;
    return -1;
  };
  EXPECT_EQ(leftEdge(0), 0);
  // Only bounds are checked half-way, so the test does not depend on the exact shape of the
  // animation's curve.
  const int middle = leftEdge(0.5);
  EXPECT_GT(middle, 0);
  EXPECT_LT(middle, 30);
  EXPECT_EQ(leftEdge(1.0), 30);
  // Without a time the queue's clock decides: still at the start.
  EXPECT_EQ(at(renderToSurface(*root, {.scale = 1}), 2, 15), kRed);
  // Moves the queue's clock to the end of the animation, so a render without a time now finds the
  // panel at x 30 to 40.
  ui::MainQueue::main().runFor(1.0);
  EXPECT_EQ(at(renderToSurface(*root, {.scale = 1}), 32, 15), kRed);
}

// Paints the left half of its bounds blue and records what it was called with, so a test can check
// both the arguments and where the drawing landed.
class Checker : public View {
 public:
  bool drawsContent() const override { return true; }
  void drawContent(cairo_t* cr, const Rect& bounds, double time) const override {
    seenBounds = bounds;
    seenTime = time;
    cairo_set_source_rgb(cr, 0, 0, 1);
    cairo_rectangle(cr, bounds.x(), bounds.y(), bounds.width() / 2, bounds.height());
    cairo_fill(cr);
  }
  // Mutable because drawContent is const. The time starts at -1, so a view that was never drawn
  // cannot pass for one drawn at 2.5.
  mutable Rect seenBounds;
  mutable double seenTime = -1;
};

TEST_F(RendererTest, ViewsThatDrawThemselvesGetTheirBoundsAndTime) {
  auto checker = std::make_shared<Checker>();
  checker->setFrame({10, 10, 20, 10});
  checker->setBackgroundColor(Color::red());
  root->addSubview(checker);
  const Surface s = renderToSurface(*root, {.scale = 1, .time = 2.5});
  // The bounds start at 0, not at the frame's 10, yet the blue half shows at x 10 to 19. The
  // drawing context is thus already moved to the view when drawContent runs.
  EXPECT_EQ(checker->seenBounds, Rect(0, 0, 20, 10));
  EXPECT_EQ(checker->seenTime, 2.5);
  EXPECT_EQ(at(s, 12, 15), kBlue);  // content over the background
  EXPECT_EQ(at(s, 25, 15), kRed);
}

// Both cairo references made here are released again before returning, the surface only after the
// image has been created from it.
std::shared_ptr<ui::Image> solidImage(Color c) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 4);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
  cairo_paint(cr);
  cairo_destroy(cr);
  auto image = ui::Image::create(surface);
  cairo_surface_destroy(surface);
  return image;
}

TEST_F(RendererTest, FrameAnimationShowsTheFrameDueAtTheRenderTime) {
  auto flipbook = ui::ImageView::create();
  flipbook->setFrame({0, 0, 10, 10});
  flipbook->setAnimationImages({solidImage(Color::red()), solidImage(Color::blue())});
  flipbook->setAnimationDuration(1.0);
  root->addSubview(flipbook);
  flipbook->startAnimating();
  // Two images over one second give each half a second. The times lie in the middle of a frame,
  // away from the switch, and 1.25 falls at 0.25 of the second round.
  EXPECT_EQ(at(renderToSurface(*root, {.scale = 1, .time = 0.25}), 5, 5), kRed);
  EXPECT_EQ(at(renderToSurface(*root, {.scale = 1, .time = 0.75}), 5, 5), kBlue);
  EXPECT_EQ(at(renderToSurface(*root, {.scale = 1, .time = 1.25}), 5, 5), kRed);  // repeats
}

TEST_F(RendererTest, RenderingNeitherLaysOutNorChangesTheTree) {
  auto child = makeView({1, 2, 3, 4}, Color::red());
  root->addSubview(child);
  // Sets the flag before the snapshot of the tree is taken. A render that ran layout would clear
  // it, and the check below would notice.
  child->setNeedsLayout();
  const std::string before = root->describe();
  renderToSurface(*root, {.scale = 2});
  EXPECT_TRUE(child->needsLayout());
  EXPECT_EQ(root->describe(), before);
}

TEST_F(RendererTest, WritesAndReadsPngFilesCreatingFolders) {
  root->addSubview(makeView({0, 0, 5, 5}, Color::red()));
  const auto dir = std::filesystem::temp_directory_path() / "kiv-render-test" / "nested";
  // Clears what an aborted run may have left, since a failed ASSERT below returns before the
  // clean-up at the end. With both folder levels gone, renderToPng has to create them.
  std::filesystem::remove_all(dir.parent_path());
  const auto path = (dir / "frame.png").string();
  ASSERT_TRUE(ui::render::renderToPng(*root, path, {.scale = 2}));
  const Surface back = ui::render::readPng(path);
  ASSERT_TRUE(back);
  EXPECT_EQ(back.width(), 80);
  EXPECT_EQ(at(back, 2, 2), kRed);
  EXPECT_EQ(at(back, 12, 2), kWhite);
  // The folder exists by now, so this checks a path with no file in it: reading gives an empty
  // surface.
  EXPECT_FALSE(ui::render::readPng((dir / "missing.png").string()));
  std::filesystem::remove_all(dir.parent_path());
}

TEST_F(RendererTest, SurfaceCopiesShareAndClonesDoNot) {
  const Surface a = renderToSurface(*root, {.scale = 1});
  const Surface shared = a;  // NOLINT(performance-unnecessary-copy-initialization)
  const Surface cloned = a.clone();
  EXPECT_EQ(shared.get(), a.get());
  EXPECT_NE(cloned.get(), a.get());
  EXPECT_EQ(at(cloned, 1, 1), kWhite);
  EXPECT_EQ(a.colorAt(1, 1), Color::white());
  // Minus one and the height are the first positions outside the surface. Reading there gives 0
  // and not a neighbouring pixel.
  EXPECT_EQ(a.pixel(-1, 0), 0u);
  EXPECT_EQ(a.pixel(0, a.height()), 0u);
}

}  // namespace
