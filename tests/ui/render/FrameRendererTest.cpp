// The damage-tracking renderer against whole redraws: after every change of a table of changes
// (scrolling, a panel sliding, animations at their in-between times, text, images, tints,
// switches, spinners, video tiles that give a version, removal, reordering, hiding, rotation)
// the kept image must equal, pixel for pixel, what renderToSurface draws of the same tree at the
// same time, while redrawing only part of it.
#include "ui/render/FrameRenderer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ui/controls/ActivityIndicator.h"
#include "ui/controls/Button.h"
#include "ui/controls/Image.h"
#include "ui/controls/ImageView.h"
#include "ui/controls/Label.h"
#include "ui/controls/Switch.h"
#include "ui/controls/TextView.h"
#include "ui/core/MainQueue.h"
#include "ui/core/NotificationCenter.h"
#include "ui/core/View.h"
#include "ui/render/Renderer.h"
#include "ui/testing/StateReset.h"

namespace {

using ui::Color;
using ui::Rect;
using ui::View;
using ui::render::FrameRenderer;
using ui::render::renderToSurface;
using ui::render::Surface;

// A view that draws a picture of the time, as a player view shows video.
class Clock : public View {
 public:
  bool drawsContent() const override { return true; }
  void drawContent(cairo_t* cr, const Rect& bounds, double time) const override {
    cairo_set_source_rgb(cr, 0.2, 0.5 + 0.5 * std::sin(time * 7), 0.3);
    cairo_rectangle(cr, bounds.x(), bounds.y(), bounds.width() * (0.3 + 0.05 * std::fmod(time * 10, 10)),
                    bounds.height());
    cairo_fill(cr);
  }
};

// A view that draws the picture it was last given, as a player view shows decoded video, and
// gives the picture's number as its content version.
class Tile : public View {
 public:
  bool drawsContent() const override { return true; }
  void drawContent(cairo_t* cr, const Rect& bounds, double) const override {
    const int k = picture % 10;
    cairo_set_source_rgb(cr, 0.1 * k, 0.3, 0.8 - 0.07 * k);
    cairo_rectangle(cr, bounds.x() + 0.5, bounds.y() + 1.25, bounds.width() * (0.2 + 0.07 * k), bounds.height() - 2.5);
    cairo_fill(cr);
  }
  std::optional<uint64_t> contentVersion(double) const override { return picture; }
  int picture = 0;
};

std::shared_ptr<ui::Image> dotImage(double scale, ui::RenderingMode mode) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 36, 36);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgba(cr, 0.9, 0.3, 0.1, 1);
  cairo_arc(cr, 18, 18, 14, 0, 6.3);
  cairo_fill(cr);
  cairo_destroy(cr);
  auto image = ui::Image::create(s, scale, mode);
  cairo_surface_destroy(s);
  return image;
}

// A small screen: a header with a title and an icon, a clipped list of rows scrolled by its
// bounds origin, a switch, a spinner, a text view, a translucent badge and a video tile.
struct Scene {
  std::shared_ptr<View> root, header, list, badge;
  std::shared_ptr<ui::Label> title;
  std::shared_ptr<ui::ImageView> icon;
  std::vector<std::shared_ptr<ui::Label>> rows;
  std::shared_ptr<ui::Switch> toggle;
  std::shared_ptr<ui::ActivityIndicator> spinner;
  std::shared_ptr<ui::TextView> text;
  std::shared_ptr<ui::Button> button;
  std::shared_ptr<Clock> video;
  std::shared_ptr<Tile> tile;  // a video tile that gives a version, not on screen at first
  std::shared_ptr<View> cover;  // an opaque sheet, not on screen at first
  // An opaque panel beside the screen at first, below the badge, with a row, a bordered box,
  // a translucent mark and a clipped strip of its own.
  std::shared_ptr<View> panel, box, mark, strip;
  std::shared_ptr<ui::Label> panelRow;

  Scene() {
    panel = View::create();
    panel->setFrame({160, 40, 140, 120});
    panel->setBackgroundColor(Color::rgba(0.85, 0.9, 0.8));
    panelRow = ui::Label::create();
    panelRow->setFrame({6, 6, 120, 20});
    panelRow->setText("Panel row");
    panelRow->setFont(ui::Font::systemFont(12));
    panel->addSubview(panelRow);
    box = View::create();
    box->setFrame({10.5, 40.25, 60, 30});
    box->setBackgroundColor(Color::rgba(0.4, 0.6, 0.9));
    box->setBorderWidth(1.5);
    box->setBorderColor(Color::darkGray());
    panel->addSubview(box);
    mark = View::create();
    mark->setFrame({80, 44, 20, 20});
    mark->setCornerRadius(10);
    mark->setBackgroundColor(Color::rgba(0.8, 0.1, 0.5));
    mark->setAlpha(0.6);
    panel->addSubview(mark);
    strip = View::create();
    strip->setFrame({0, 76, 140, 40});
    strip->setClipsToBounds(true);
    strip->setBackgroundColor(Color::white());
    panel->addSubview(strip);
    for (int k = 0; k < 3; ++k) {
      auto cell = ui::Label::create();
      cell->setFrame({4 + k * 50.0, 4, 60, 32});
      cell->setText("cell " + std::to_string(k));
      cell->setBackgroundColor(k % 2 ? Color::rgba(1, 0.95, 0.9) : Color::rgba(0.9, 1, 0.95));
      strip->addSubview(cell);
    }
    cover = View::create();
    cover->setFrame({0, 36, 160, 204});
    cover->setBackgroundColor(Color::rgba(0.3, 0.3, 0.35));
    root = View::create();
    root->setFrame({0, 0, 160, 240});
    root->setBackgroundColor(Color::white());
    header = View::create();
    header->setFrame({0, 0, 160, 36});
    header->setBackgroundColor(Color::rgba(0.2, 0.3, 0.6));
    header->setAutoresizingMask(ui::Autoresizing::flexibleWidth);
    root->addSubview(header);
    title = ui::Label::create();
    title->setFrame({8, 6, 100, 24});
    title->setText("Chat");
    title->setTextColor(Color::white());
    header->addSubview(title);
    icon = ui::ImageView::create(dotImage(3, ui::RenderingMode::alwaysTemplate));
    icon->setFrame({124.5, 6.5, 24, 24});
    icon->setTintColor(Color::rgba(1, 0.8, 0.2));
    header->addSubview(icon);

    list = View::create();
    list->setFrame({0, 40, 160, 120});
    list->setClipsToBounds(true);
    list->setCornerRadius(6);
    list->setBackgroundColor(Color::white(0.95));
    root->addSubview(list);
    for (int k = 0; k < 12; ++k) {
      auto row = ui::Label::create();
      row->setFrame({6, 4 + k * 22.0, 148, 20});
      row->setText("Message number " + std::to_string(k));
      row->setFont(ui::Font::systemFont(12));
      row->setBackgroundColor(k % 2 ? Color::white() : Color::rgba(0.9, 0.95, 1));
      list->addSubview(row);
      rows.push_back(row);
    }

    toggle = ui::Switch::create();
    toggle->setFrame({8, 166, 51, 31});
    root->addSubview(toggle);
    spinner = ui::ActivityIndicator::create();
    spinner->setFrame({70, 168, 24, 24});
    spinner->setColor(Color::darkGray());
    root->addSubview(spinner);
    button = ui::Button::create();
    button->setFrame({100, 166, 52, 30});
    button->setTitle(std::string("Send"));
    button->setBackgroundColor(Color::rgba(0.1, 0.5, 0.9), ui::ControlState::normal);
    button->setCornerRadius(8);
    root->addSubview(button);
    text = ui::TextView::create();
    text->setFrame({8, 202, 90, 34});
    text->setText("typing");
    text->setBorderWidth(1);
    text->setBorderColor(Color::lightGray());
    root->addSubview(text);
    video = std::make_shared<Clock>();
    video->setFrame({104, 202, 50, 34});
    root->addSubview(video);
    badge = View::create();
    badge->setFrame({140, 30, 16, 16});
    badge->setCornerRadius(8);
    badge->setBackgroundColor(Color::red());
    badge->setAlpha(0.8);
    root->addSubview(badge);
    tile = std::make_shared<Tile>();
    tile->setFrame({90, 60, 50, 40});
    root->layoutIfNeeded();
  }
};

struct Step {
  std::string what;
  std::function<void(Scene&)> change;
  double advance = 0;  // main-queue seconds that pass before the frame
  bool offScreen = false;  // the change is outside the image: nothing is drawn
};

struct Case {
  std::string name;
  std::vector<Step> steps;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const std::vector<Case>& cases() {
  static const std::vector<Case> all = {
      {"scroll",
       {{"down 7.5", [](Scene& s) { s.list->setBounds({0, 7.5, 160, 120}); }},
        {"down 30", [](Scene& s) { s.list->setBounds({0, 37.5, 160, 120}); }},
        {"animated back", [](Scene& s) { View::animate(0.3, [&] { s.list->setBounds({0, 0, 160, 120}); }); }, 0.1},
        {"mid-animation", [](Scene&) {}, 0.1},
        {"ended", [](Scene&) {}, 0.2}}},
      {"scrollMovingPixels",
       {{"square list", [](Scene& s) { s.list->setCornerRadius(0); }},
        {"down 10 (whole pixels at every scale)", [](Scene& s) { s.list->setBounds({0, 10, 160, 120}); }},
        {"down 22 with a row changed", [](Scene& s) { s.list->setBounds({0, 32, 160, 120}); s.rows[4]->setText("new"); }},
        {"a third of a point", [](Scene& s) { s.list->setBounds({0, 32 + 1.0 / 3, 160, 120}); }},
        {"back up under the badge", [](Scene& s) { s.list->setBounds({0, 2, 160, 120}); s.badge->setFrame({120, 36, 16, 16}); }},
        {"a row removed while scrolling", [](Scene& s) { s.list->setBounds({0, 14, 160, 120}); s.rows[2]->removeFromSuperview(); }},
        {"sideways", [](Scene& s) { s.list->setBounds({6, 14, 160, 120}); }},
        {"animated", [](Scene& s) { View::animate(0.3, [&] { s.list->setBounds({0, 60, 160, 120}); }); }, 0.1},
        {"further", [](Scene&) {}, 0.1},
        {"ended", [](Scene&) {}, 0.2}}},
      {"animation",
       {{"badge slides", [](Scene& s) { View::animate(0.4, [&] { s.badge->setFrame({20, 150, 16, 16}); }); }, 0.05},
        {"later", [](Scene&) {}, 0.13},
        {"header fades", [](Scene& s) { View::animate(0.25, [&] { s.header->setAlpha(0.3); }); }, 0.1},
        {"both end", [](Scene&) {}, 0.5}}},
      {"text",
       {{"title", [](Scene& s) { s.title->setText("Chat (3)"); }},
        {"row colour", [](Scene& s) { s.rows[2]->setTextColor(Color::red()); }},
        {"row font", [](Scene& s) { s.rows[3]->setFont(ui::Font::boldSystemFont(12)); }},
        {"text view", [](Scene& s) { s.text->setText("typing more"); }},
        {"button state",
         [](Scene& s) {
           s.button->setBackgroundColor(Color::darkGray(), ui::ControlState::highlighted);
           s.button->setHighlighted(true);
         }},
        {"button title", [](Scene& s) { s.button->setTitle(std::string("Go")); }}}},
      {"content",
       {{"tint", [](Scene& s) { s.header->setTintColor(Color::green()); s.icon->setTintColor(std::nullopt); }},
        {"image", [](Scene& s) { s.icon->setImage(dotImage(2, ui::RenderingMode::alwaysOriginal)); }},
        {"switch animated", [](Scene& s) { s.toggle->setOn(true, true); }, 0.08},
        {"switch ends", [](Scene&) {}, 0.5},
        {"spinner", [](Scene& s) { s.spinner->startAnimating(); }, 0.1},
        {"spinner step", [](Scene&) {}, 0.09},
        {"corner and border", [](Scene& s) { s.badge->setCornerRadius(2); s.badge->setBorderWidth(2); }}}},
      {"removal",
       {{"row", [](Scene& s) { s.rows[1]->removeFromSuperview(); }},
        {"badge", [](Scene& s) { s.badge->removeFromSuperview(); }},
        {"added back", [](Scene& s) { s.root->addSubview(s.badge); }},
        {"hidden", [](Scene& s) { s.toggle->setHidden(true); }},
        {"clip off", [](Scene& s) { s.list->setClipsToBounds(false); }},
        {"to back", [](Scene& s) { s.root->sendSubviewToBack(s.list.get()); }}}},
      {"cover",
       {{"sheet over the list", [](Scene& s) { s.root->addSubview(s.cover); }},
        {"changes under it and a title",
         [](Scene& s) {
           s.rows[3]->setText("hidden");
           s.list->setBounds({0, 10, 160, 120});
           s.title->setText("Above");
         },
         0.1},
        {"sheet turns translucent", [](Scene& s) { s.cover->setAlpha(0.5); }},
        {"opaque again and sliding away",
         [](Scene& s) {
           s.cover->setAlpha(1);
           View::animate(0.3, [&] { s.cover->setFrame({160, 36, 160, 204}); });
         },
         0.1},
        {"gone", [](Scene&) {}, 0.3}}},
      {"slide",
       {{"panel added beside the screen", [](Scene& s) { s.root->insertSubviewBelow(s.panel, s.badge.get()); }, 0, true},
        {"in by 40", [](Scene& s) { s.panel->setFrame({120, 40, 140, 120}); }},
        {"in by 40 more, under the badge", [](Scene& s) { s.panel->setFrame({80, 40, 140, 120}); }},
        {"a third of a point (a whole pixel at scale 3 only)",
         [](Scene& s) { s.panel->setFrame({80 - 1.0 / 3, 40, 140, 120}); }},
        {"a half point down with its row changing",
         [](Scene& s) {
           s.panel->setFrame({60, 40.5, 140, 120});
           s.panelRow->setText("Panel row, changed");
         }},
        {"up by 4 with the strip scrolled", [](Scene& s) { s.panel->setFrame({60, 36.5, 140, 120}); s.strip->setBounds({10, 0, 140, 40}); }},
        {"animated in", [](Scene& s) { View::animate(0.3, [&] { s.panel->setFrame({20, 40, 140, 120}); }); }, 0.1},
        {"further", [](Scene&) {}, 0.1},
        {"ended", [](Scene&) {}, 0.2},
        {"the badge moves over it as it slides back",
         [](Scene& s) {
           s.panel->setFrame({50, 40, 140, 120});
           s.badge->setFrame({70, 100, 16, 16});
         }},
        {"its mark fades as it slides", [](Scene& s) { s.panel->setFrame({90, 40, 140, 120}); s.mark->setAlpha(0.3); }},
        {"its box goes as it slides", [](Scene& s) { s.panel->setFrame({130, 40, 140, 120}); s.box->removeFromSuperview(); }},
        {"out", [](Scene& s) { s.panel->setFrame({160, 40, 140, 120}); }}}},
      {"versionedVideo",
       {{"a tile over the list", [](Scene& s) { s.root->insertSubviewBelow(s.tile, s.badge.get()); }},
        {"time passes, the same picture", [](Scene&) {}, 0.1},
        {"a new picture", [](Scene& s) { s.tile->picture = 3; }},
        {"the list scrolls under it", [](Scene& s) { s.list->setBounds({0, 7.5, 160, 120}); }, 0.05},
        {"another picture as it moves",
         [](Scene& s) {
           s.tile->picture = 7;
           s.tile->setFrame({84.5, 62.25, 50, 40});
         }},
        {"gone", [](Scene& s) { s.tile->removeFromSuperview(); }}}},
      {"stacking",
       {{"a tile added under the rows, across two of them",
         [](Scene& s) {
           auto tile = View::create();
           tile->setFrame({100, 30, 40, 40});
           tile->setBackgroundColor(Color::rgba(0.9, 0.2, 0.2));
           s.list->insertSubview(tile, 0);
         }},
        {"a row moved half over its neighbour", [](Scene& s) { s.rows[4]->setFrame({6, 4 + 4 * 22.0 + 10, 148, 20}); }},
        {"the row brought to the front", [](Scene& s) { s.list->bringSubviewToFront(s.rows[4].get()); }},
        {"a tile added under everything as the badge goes under the header",
         [](Scene& s) {
           auto tile = View::create();
           tile->setFrame({0, 20, 50, 30});
           tile->setBackgroundColor(Color::rgba(0.2, 0.8, 0.2));
           s.root->insertSubview(tile, 0);
           s.root->insertSubviewBelow(s.badge, s.header.get());
         }},
        {"the row sent to the back as another is added over it",
         [](Scene& s) {
           s.list->sendSubviewToBack(s.rows[4].get());
           auto row = ui::Label::create();
           row->setFrame({20, 90, 100, 30});
           row->setText("added");
           s.list->addSubview(row);
         }}}},
      {"rotation",
       {{"landscape", [](Scene& s) { s.root->setFrame({0, 0, 240, 160}); s.root->layoutIfNeeded(); }},
        {"title there", [](Scene& s) { s.title->setText("Turned"); }},
        {"portrait", [](Scene& s) { s.root->setFrame({0, 0, 160, 240}); s.root->layoutIfNeeded(); }}}},
  };
  return all;
}

class FrameRendererTest : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    ui::testing::resetMainQueue();
    ui::testing::resetNotificationCenter();
  }
};

// The number of pixels that differ between two images of the same size.
long differingPixels(const Surface& a, const Surface& b) {
  if (a.width() != b.width() || a.height() != b.height()) return -1;
  cairo_surface_flush(a.get());
  cairo_surface_flush(b.get());
  const unsigned char* da = cairo_image_surface_get_data(a.get());
  const unsigned char* db = cairo_image_surface_get_data(b.get());
  const int sa = cairo_image_surface_get_stride(a.get()), sb = cairo_image_surface_get_stride(b.get());
  long count = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const uint32_t p = reinterpret_cast<const uint32_t*>(da + ptrdiff_t{y} * sa)[x];
      const uint32_t q = reinterpret_cast<const uint32_t*>(db + ptrdiff_t{y} * sb)[x];
      if (p != q) ++count;
    }
  return count;
}

TEST_P(FrameRendererTest, EveryFrameEqualsAWholeRedraw) {
  for (double scale : {1.0, 2.0, 3.0}) {
    SCOPED_TRACE("scale " + std::to_string(scale));
    ui::testing::resetMainQueue();
    Scene scene;
    FrameRenderer renderer;
    const ui::render::RenderOptions options{.scale = scale};
    renderer.render(*scene.root, options);
    EXPECT_TRUE(renderer.lastFrame().whole);
    for (const Step& step : GetParam().steps) {
      SCOPED_TRACE(step.what);
      step.change(scene);
      ui::MainQueue::main().runFor(step.advance);
      const Surface& kept = renderer.render(*scene.root, options);
      const Surface whole = renderToSurface(*scene.root, options);
      EXPECT_EQ(differingPixels(kept, whole), 0);
      const auto& frame = renderer.lastFrame();
      // The video tile changes with every frame; a size change draws the whole image.
      if (step.offScreen) {
        EXPECT_EQ(frame.damagedPixels, 0);
      } else {
        EXPECT_GT(frame.damagedPixels, 0);
      }
      if (!frame.whole) {
        EXPECT_LT(frame.viewsDrawn, frame.viewsOnScreen);
      }
    }
  }
}

// The same changes drawn by 2, 4 and 7 threads (every frame split into bands, however small)
// beside one thread: after every step all the kept images are the same, and that of a whole
// redraw.
TEST_P(FrameRendererTest, SeveralThreadsDrawWhatOneThreadDraws) {
  for (double scale : {1.0, 3.0}) {
    SCOPED_TRACE("scale " + std::to_string(scale));
    ui::testing::resetMainQueue();
    Scene scene;
    const ui::render::RenderOptions options{.scale = scale};
    const std::vector<int> threads{1, 2, 4, 7};
    std::vector<std::unique_ptr<FrameRenderer>> renderers;
    for (int t : threads) {
      renderers.push_back(std::make_unique<FrameRenderer>());
      renderers.back()->setRasterThreads(t);
      renderers.back()->setParallelPixels(0);
    }
    for (size_t k = 0; k < renderers.size(); ++k) {
      renderers[k]->render(*scene.root, options);
      // Drawn whole at first: cut into a band a thread at least.
      EXPECT_EQ(renderers[k]->lastFrame().threads, threads[k]);
      EXPECT_GE(renderers[k]->lastFrame().parts, static_cast<size_t>(threads[k]));
    }
    for (const Step& step : GetParam().steps) {
      SCOPED_TRACE(step.what);
      step.change(scene);
      ui::MainQueue::main().runFor(step.advance);
      const Surface whole = renderToSurface(*scene.root, options);
      const Surface& one = renderers[0]->render(*scene.root, options);
      EXPECT_EQ(differingPixels(one, whole), 0);
      for (size_t k = 1; k < renderers.size(); ++k) {
        SCOPED_TRACE(std::to_string(threads[k]) + " threads");
        const Surface& kept = renderers[k]->render(*scene.root, options);
        EXPECT_EQ(differingPixels(kept, one), 0);
        const auto& frame = renderers[k]->lastFrame();
        EXPECT_EQ(frame.damagedPixels, renderers[0]->lastFrame().damagedPixels);
        // (Drawn whole, one thread walks views outside the image too; bands skip them.)
        if (!frame.whole) {
          EXPECT_EQ(frame.viewsDrawn, renderers[0]->lastFrame().viewsDrawn);
        }
        EXPECT_LE(frame.threads, threads[k]);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Changes, FrameRendererTest, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return info.param.name; });

class FrameRendererDamageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::testing::resetMainQueue();
    ui::testing::resetNotificationCenter();
    scene.video->removeFromSuperview();  // nothing changes by itself
    scene.root->layoutIfNeeded();
    renderer.render(*scene.root, options);
  }
  Scene scene;
  FrameRenderer renderer;
  ui::render::RenderOptions options{.scale = 2};
};

TEST_F(FrameRendererDamageTest, AnUnchangedFrameDrawsNothing) {
  renderer.render(*scene.root, options);
  EXPECT_EQ(renderer.lastFrame().damagedPixels, 0);
  EXPECT_EQ(renderer.lastFrame().viewsDrawn, 0);
  ui::MainQueue::main().runFor(1);
  renderer.render(*scene.root, options);
  EXPECT_EQ(renderer.lastFrame().damagedPixels, 0);
}

TEST_F(FrameRendererDamageTest, AChangeDamagesOnlyItsViewsPixels) {
  scene.title->setText("Other");
  renderer.render(*scene.root, options);
  const auto& frame = renderer.lastFrame();
  EXPECT_FALSE(frame.whole);
  // The title's 100 x 24 points at scale 2, one rectangle.
  ASSERT_EQ(frame.damage.size(), 1u);
  EXPECT_EQ(frame.damage[0].x, 16);
  EXPECT_EQ(frame.damage[0].y, 12);
  EXPECT_EQ(frame.damage[0].width, 200);
  EXPECT_EQ(frame.damage[0].height, 48);
  // Drawn: the root, the header behind the title, and the title itself.
  EXPECT_EQ(frame.viewsDrawn, 3);
}

// A view added under its siblings, or one taken away from among them, changes only its own
// pixels: the others keep their order among themselves. Changing that order redraws the list.
TEST_F(FrameRendererDamageTest, AddingOrRemovingASiblingDamagesOnlyItsAreaReorderingDamagesTheirSuperview) {
  auto tile = View::create();
  tile->setFrame({100, 50, 20, 10});  // under the third row, on the list that starts 40 down
  tile->setBackgroundColor(Color::red());
  scene.list->insertSubview(tile, 0);
  renderer.render(*scene.root, options);
  ASSERT_EQ(renderer.lastFrame().damage.size(), 1u);
  EXPECT_EQ(renderer.lastFrame().damage[0].x, 200);
  EXPECT_EQ(renderer.lastFrame().damage[0].y, 180);
  EXPECT_EQ(renderer.lastFrame().damage[0].width, 40);
  EXPECT_EQ(renderer.lastFrame().damage[0].height, 20);

  tile->removeFromSuperview();
  renderer.render(*scene.root, options);
  ASSERT_EQ(renderer.lastFrame().damage.size(), 1u);
  EXPECT_EQ(renderer.lastFrame().damagedPixels, 40 * 20);

  scene.list->sendSubviewToBack(scene.rows[5].get());
  renderer.render(*scene.root, options);
  // The whole list (160 x 120 points from 40 down), joined with the badge over its top edge
  // (from 30 down) where its rounded corners straddle, and nothing below it.
  cairo_region_t* damaged = cairo_region_create();
  for (const auto& r : renderer.lastFrame().damage) {
    EXPECT_GE(r.y, 60);
    EXPECT_LE(r.y + r.height, 320);
    cairo_region_union_rectangle(damaged, &r);
  }
  const cairo_rectangle_int_t list{0, 80, 320, 240};
  EXPECT_EQ(cairo_region_contains_rectangle(damaged, &list), CAIRO_REGION_OVERLAP_IN);
  cairo_region_destroy(damaged);
}

TEST_F(FrameRendererDamageTest, ASpinnerOverTheWholeScreenDamagesOnlyItsSpokes) {
  auto loader = ui::ActivityIndicator::create(ui::ActivityIndicatorStyle::large);
  loader->setFrame(scene.root->bounds().inset(-10, -10));  // as a full-screen loader is laid out
  loader->setColor(Color::darkGray());
  scene.root->addSubview(loader);
  loader->startAnimating();
  renderer.render(*scene.root, options);
  for (int step = 0; step < 4; ++step) {
    ui::MainQueue::main().runFor(0.09);
    const Surface& kept = renderer.render(*scene.root, options);
    EXPECT_EQ(differingPixels(kept, renderToSurface(*scene.root, options)), 0);
    const auto& frame = renderer.lastFrame();
    EXPECT_GT(frame.damagedPixels, 0);
    // The large spinner's 37 points (and a point round them) at scale 2.
    EXPECT_LE(frame.damagedPixels, 80 * 80);
  }
}

TEST_F(FrameRendererDamageTest, ChangesUnderAnOpaqueViewDamageNothing) {
  scene.root->addSubview(scene.cover);
  renderer.render(*scene.root, options);
  scene.rows[3]->setText("under the sheet");
  scene.toggle->setOn(true);
  const Surface& kept = renderer.render(*scene.root, options);
  EXPECT_EQ(renderer.lastFrame().damagedPixels, 0);
  EXPECT_EQ(differingPixels(kept, renderToSurface(*scene.root, options)), 0);
  // A change on the sheet draws it, not what lies under it.
  scene.cover->setBackgroundColor(Color::rgba(0.3, 0.4, 0.35));
  renderer.render(*scene.root, options);
  // Not the twenty views under the sheet: the root, the sheet, and the few the damage touches
  // that the sheet does not cover whole (the badge half over it).
  EXPECT_LE(renderer.lastFrame().viewsDrawn, 6);
  EXPECT_EQ(differingPixels(kept, renderToSurface(*scene.root, options)), 0);
}

TEST_F(FrameRendererDamageTest, ChangesUnderARoundedOpaqueViewBetweenItsCornersDamageNothing) {
  scene.cover->setFrame({0, 60, 160, 180});
  scene.cover->setCornerRadius(12);
  scene.root->addSubview(scene.cover);
  renderer.render(*scene.root, options);
  scene.rows[3]->setText("under the sheet");
  scene.toggle->setOn(true);
  const Surface& kept = renderer.render(*scene.root, options);
  EXPECT_EQ(renderer.lastFrame().damagedPixels, 0);
  EXPECT_EQ(differingPixels(kept, renderToSurface(*scene.root, options)), 0);
  // The list shows above the sheet: its change is drawn there.
  const uint32_t above = kept.pixel(40, 84);  // the list's background above its first row
  scene.list->setBackgroundColor(Color::rgba(0.8, 0.9, 1));
  renderer.render(*scene.root, options);
  EXPECT_GT(renderer.lastFrame().damagedPixels, 0);
  EXPECT_EQ(differingPixels(kept, renderToSurface(*scene.root, options)), 0);
  EXPECT_NE(kept.pixel(40, 84), above);
}

TEST_F(FrameRendererDamageTest, AScrollMovesThePixelsThatStayInView) {
  scene.list->setCornerRadius(0);
  renderer.render(*scene.root, options);
  scene.list->setBounds({0, 22, 160, 120});
  const Surface& kept = renderer.render(*scene.root, options);
  EXPECT_EQ(differingPixels(kept, renderToSurface(*scene.root, options)), 0);
  const auto& frame = renderer.lastFrame();
  // 98 of the list's 120 points moved up by 44 pixels; the 22 that came into view and the
  // badge over the list's top are drawn.
  EXPECT_EQ(frame.moved.width, 320);
  EXPECT_EQ(frame.moved.height, 196);
  EXPECT_LT(frame.damagedPixels, 320 * 60);
}

// A table takes away the rows that a scroll moved out of view: their pixels went with the move,
// so the frame draws what the scroll alone draws (what came into view, what lies over the list).
TEST_F(FrameRendererDamageTest, ARowScrolledOutOfViewAndTakenAwayDrawsNothingMore) {
  scene.list->setCornerRadius(0);
  renderer.render(*scene.root, options);
  const Rect scrolled{0, 26, 160, 120};  // the first row (4 to 24 down the list) goes out of view
  const Rect back{0, 0, 160, 120};
  long scrollAlone = 0;
  for (const bool takeAway : {false, true}) {
    scene.list->setBounds(scrolled);
    if (takeAway) scene.rows[0]->removeFromSuperview();
    const Surface& kept = renderer.render(*scene.root, options);
    EXPECT_EQ(differingPixels(kept, renderToSurface(*scene.root, options)), 0) << takeAway;
    const auto& frame = renderer.lastFrame();
    EXPECT_FALSE(frame.whole);
    EXPECT_EQ(frame.moved.height, (120 - 26) * 2) << takeAway;
    if (!takeAway) {
      scrollAlone = frame.damagedPixels;
      scene.list->setBounds(back);
      renderer.render(*scene.root, options);
    } else {
      EXPECT_EQ(frame.damagedPixels, scrollAlone);
    }
  }
  EXPECT_GT(scrollAlone, 0);
}

TEST_F(FrameRendererDamageTest, APanelThatOnlyMovedMovesItsPixels) {
  scene.root->insertSubviewBelow(scene.panel, scene.badge.get());
  scene.panel->setFrame({100, 40, 140, 120});
  renderer.render(*scene.root, options);
  scene.panel->setFrame({70, 40, 140, 120});
  const Surface& kept = renderer.render(*scene.root, options);
  EXPECT_EQ(differingPixels(kept, renderToSurface(*scene.root, options)), 0);
  const auto& frame = renderer.lastFrame();
  // The 60 points of the panel that were in the image moved 60 pixels left; the 30 it brought
  // in and the 30 it uncovered on the right are drawn, with the badge over it.
  EXPECT_EQ(frame.moved.x, 140);
  EXPECT_EQ(frame.moved.y, 80);
  EXPECT_EQ(frame.moved.width, 120);
  EXPECT_EQ(frame.moved.height, 240);
  EXPECT_LT(frame.damagedPixels, 2 * 60 * 240 + 40 * 40);
  // By a fraction of a pixel it is drawn again.
  scene.panel->setFrame({69.75, 40, 140, 120});
  const Surface& again = renderer.render(*scene.root, options);
  EXPECT_EQ(differingPixels(again, renderToSurface(*scene.root, options)), 0);
  EXPECT_EQ(renderer.lastFrame().moved.width, 0);
}

TEST_F(FrameRendererDamageTest, PixelsDrawnOverTheImageAreRestoredWhereDamageIsAdded) {
  const Surface& kept = renderer.render(*scene.root, options);
  const Surface whole = renderToSurface(*scene.root, options);
  cairo_t* cr = cairo_create(kept.get());
  cairo_set_source_rgb(cr, 1, 0, 1);
  cairo_rectangle(cr, 20, 300, 100, 100);
  cairo_fill(cr);
  cairo_destroy(cr);
  renderer.render(*scene.root, options);
  EXPECT_GT(differingPixels(kept, whole), 0);  // not known to the renderer: left as drawn
  renderer.addDamage({10, 150, 50, 50});
  renderer.render(*scene.root, options);
  // The rectangle cuts through the switch: its outline is drawn as a whole redraw draws it.
  EXPECT_EQ(differingPixels(kept, whole), 0);
}

// Damage added anywhere, one rectangle or several at a time, at fractions of a point, cutting
// through rounded corners, outlines, the switch, the spinner, text, images (one enlarged) and translucent
// views: the pixels drawn again are those of a whole redraw.
TEST_F(FrameRendererDamageTest, DamageAnywhereRedrawsWhatAWholeRedrawDraws) {
  scene.root->insertSubviewBelow(scene.panel, scene.badge.get());
  scene.panel->setFrame({30.25, 120.5, 140, 120});  // over the switch and the spinner, the button beside
  scene.spinner->startAnimating();
  scene.toggle->setOn(true, true);
  // An image drawn larger than its pixels (filtered where it lands), over the list.
  auto enlarged = ui::ImageView::create(dotImage(1, ui::RenderingMode::automatic));
  enlarged->setFrame({20.5, 60.25, 70, 50});
  enlarged->setContentMode(ui::ContentMode::scaleToFill);
  scene.root->addSubview(enlarged);
  ui::MainQueue::main().runFor(0.08);  // the switch's knob half way
  // By one thread, and by several with every damaged region cut into bands: the same pixels.
  for (int threads : {1, 2, 4, 7}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    renderer.setRasterThreads(threads);
    renderer.setParallelPixels(0);
    std::mt19937 random(7);
    auto coordinate = [&](double limit) {
      return std::uniform_int_distribution<int>(-20, int(limit * 4) + 20)(random) / 4.0;
    };
    size_t parts = 0, rectangles = 0;
    for (double scale : {1.0, 2.0, 3.0}) {
      SCOPED_TRACE("scale " + std::to_string(scale));
      options.scale = scale;
      renderer.invalidate();
      renderer.render(*scene.root, options);
      const Surface whole = renderToSurface(*scene.root, options);
      for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const int count = 1 + round % 4;
        for (int k = 0; k < count; ++k) {
          const double x = coordinate(160), y = coordinate(240);
          renderer.addDamage({x, y, coordinate(60) + 21, coordinate(40) + 21});
        }
        const Surface& kept = renderer.render(*scene.root, options);
        ASSERT_FALSE(renderer.lastFrame().whole);
        ASSERT_EQ(differingPixels(kept, whole), 0);
        parts += renderer.lastFrame().parts;
        rectangles += renderer.lastFrame().damage.size();
      }
    }
    // One thread draws each damaged rectangle as it is; several cut the larger ones.
    if (threads == 1) {
      EXPECT_EQ(parts, rectangles);
    } else {
      EXPECT_GT(parts, rectangles);
    }
  }
}

// Small damage stays on the calling thread: waking the others would cost more than it saves.
// A large region, or the whole image, is drawn by several.
TEST_F(FrameRendererDamageTest, OnlyLargeRegionsAreDrawnBySeveralThreads) {
  EXPECT_EQ(renderer.parallelPixels(), FrameRenderer::kParallelPixels);
  // This screen is smaller than a phone's: the threshold scaled down to it.
  renderer.setParallelPixels(100'000);
  renderer.setRasterThreads(4);
  options.scale = 3;
  renderer.render(*scene.root, options);
  EXPECT_TRUE(renderer.lastFrame().whole);
  EXPECT_EQ(renderer.lastFrame().threads, 4);
  scene.title->setText("Changed");
  renderer.render(*scene.root, options);
  ASSERT_FALSE(renderer.lastFrame().whole);
  EXPECT_LT(renderer.lastFrame().damagedPixels, renderer.parallelPixels());
  EXPECT_EQ(renderer.lastFrame().threads, 1);
  scene.list->setBackgroundColor(Color::rgba(0.9, 0.9, 0.8));
  renderer.render(*scene.root, options);
  ASSERT_FALSE(renderer.lastFrame().whole);
  EXPECT_GE(renderer.lastFrame().damagedPixels, renderer.parallelPixels());
  EXPECT_GT(renderer.lastFrame().threads, 1);
  EXPECT_EQ(differingPixels(renderer.render(*scene.root, options), renderToSurface(*scene.root, options)), 0);
  renderer.setRasterThreads(1);
  renderer.invalidate();
  renderer.render(*scene.root, options);
  EXPECT_EQ(renderer.lastFrame().threads, 1);
  EXPECT_EQ(renderer.lastFrame().parts, 1u);
}

TEST_F(FrameRendererDamageTest, AVideoTileWithAVersionIsDrawnOnlyWhenItChanges) {
  scene.root->insertSubviewBelow(scene.tile, scene.badge.get());
  renderer.render(*scene.root, options);
  for (int picture = 1; picture <= 3; ++picture) {
    SCOPED_TRACE("picture " + std::to_string(picture));
    // Display frames with the same picture: nothing to draw.
    for (int frame = 0; frame < 3; ++frame) {
      ui::MainQueue::main().runFor(1.0 / 60);
      const Surface& kept = renderer.render(*scene.root, options);
      EXPECT_EQ(renderer.lastFrame().damagedPixels, 0);
      EXPECT_EQ(renderer.lastFrame().viewsDrawn, 0);
      EXPECT_EQ(differingPixels(kept, renderToSurface(*scene.root, options)), 0);
    }
    scene.tile->picture = picture;
    const Surface& kept = renderer.render(*scene.root, options);
    EXPECT_EQ(differingPixels(kept, renderToSurface(*scene.root, options)), 0);
    const auto& frame = renderer.lastFrame();
    EXPECT_FALSE(frame.whole);
    // The tile's 50 x 40 points at scale 2, no more.
    EXPECT_GT(frame.damagedPixels, 0);
    EXPECT_LE(frame.damagedPixels, 100 * 80);
  }
}

TEST_F(FrameRendererDamageTest, AVideoTileWithoutAVersionIsDrawnEveryFrame) {
  scene.root->addSubview(scene.video);
  renderer.render(*scene.root, options);
  for (int frame = 0; frame < 4; ++frame) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    ui::MainQueue::main().runFor(1.0 / 60);
    const Surface& kept = renderer.render(*scene.root, options);
    EXPECT_EQ(differingPixels(kept, renderToSurface(*scene.root, options)), 0);
    EXPECT_GT(renderer.lastFrame().damagedPixels, 0);
    EXPECT_LE(renderer.lastFrame().damagedPixels, 100 * 68 + 4 * 100);
  }
}

TEST_F(FrameRendererDamageTest, ABackgroundOrScaleChangeOrInvalidateDrawsWhole) {
  const std::vector<std::pair<std::string, std::function<void()>>> changes = {
      {"background", [&] { options.background = Color::black(); }},
      {"scale", [&] { options.scale = 3; }},
      {"invalidate", [&] { renderer.invalidate(); }},
  };
  for (const auto& [what, change] : changes) {
    SCOPED_TRACE(what);
    change();
    const Surface& kept = renderer.render(*scene.root, options);
    EXPECT_TRUE(renderer.lastFrame().whole);
    EXPECT_EQ(differingPixels(kept, renderToSurface(*scene.root, options)), 0);
  }
}


// A view fading in over several frames: while nothing inside it changes, its group's image is
// kept and composited at each new alpha; every frame equals a whole redraw, drawn by one thread
// or four, over a plain superview, under a rounded clip, and at a position between pixels.
struct FadeCase {
  std::string name;
  Rect frame;          // the fading view's, in its superview
  double superRadius;  // the superview clips to its bounds with these corners (0: no clip)
};

class FadingGroupTest : public ::testing::TestWithParam<FadeCase> {};

TEST_P(FadingGroupTest, EachFrameEqualsAWholeRedraw) {
  const FadeCase& c = GetParam();
  for (int threads : {1, 4}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    ui::testing::resetMainQueue();
    auto root = View::create();
    root->setFrame({0, 0, 200, 160});
    root->setBackgroundColor(Color::white());
    auto holder = View::create();
    holder->setFrame({4, 4, 192, 130});
    holder->setBackgroundColor(Color::rgba(0.9, 0.92, 0.95));
    if (c.superRadius > 0) {
      holder->setCornerRadius(c.superRadius);
      holder->setClipsToBounds(true);
    }
    root->addSubview(holder);
    auto fading = View::create();
    fading->setFrame(c.frame);
    fading->setBackgroundColor(Color::rgba(0.2, 0.4, 0.8));
    fading->setCornerRadius(6);
    holder->addSubview(fading);
    auto label = ui::Label::create();
    label->setFrame({8, 8, 120, 20});
    label->setText("Fading row");
    label->setFont(ui::Font::systemFont(13));
    fading->addSubview(label);
    auto inner = View::create();  // translucent inside the fading view
    inner->setFrame({10.5, 34.25, 40, 24});
    inner->setBackgroundColor(Color::rgba(0.9, 0.5, 0.1));
    inner->setCornerRadius(5);
    inner->setAlpha(0.5);
    fading->addSubview(inner);
    auto toggle = ui::Switch::create();
    toggle->setFrame({70, 34, 51, 31});
    fading->addSubview(toggle);
    auto sibling = View::create();  // outside the fading view
    sibling->setFrame({10, 140, 60, 14});
    sibling->setBackgroundColor(Color::rgba(0.3, 0.7, 0.3, 0.8));
    root->addSubview(sibling);

    FrameRenderer renderer;
    renderer.setRasterThreads(threads);
    renderer.setParallelPixels(0);
    const ui::render::RenderOptions options{.scale = 2};
    fading->setAlpha(0.05);
    renderer.render(*root, options);
    for (int f = 1; f <= 10; ++f) {
      SCOPED_TRACE("frame " + std::to_string(f));
      fading->setAlpha(0.05 + 0.09 * f);
      if (f == 4) label->setText("Fading row, changed");             // inside: drawn again
      if (f == 6) sibling->setBackgroundColor(Color::rgba(0.7, 0.3, 0.3, 0.8));  // outside
      if (f == 7) fading->setFrame(c.frame.offset(0, 0.5));          // moved: drawn again
      if (f == 8) inner->setAlpha(0.6);                              // fades inside: drawn again
      const Surface whole = renderToSurface(*root, options);
      const Surface& kept = renderer.render(*root, options);
      EXPECT_EQ(differingPixels(kept, whole), 0);
      const int painted = renderer.lastFrame().groupsPainted;
      if (f == 4 || f == 7 || f == 8) {
        EXPECT_EQ(painted, 0);
      } else if (f == 2 || f == 3 || f == 5 || f == 10) {
        EXPECT_GT(painted, 0);
      }
    }
    // It stops fading: drawn as any view, equal still.
    renderer.render(*root, options);
    fading->setAlpha(1);
    EXPECT_EQ(differingPixels(renderer.render(*root, options), renderToSurface(*root, options)), 0);
    EXPECT_EQ(renderer.lastFrame().groupsPainted, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Fades, FadingGroupTest,
                         ::testing::Values(FadeCase{"large", {6, 6, 180, 118}, 0},
                                           FadeCase{"small", {20, 20, 130, 70}, 0},
                                           FadeCase{"underARoundedClip", {0, 0, 192, 110}, 16},
                                           FadeCase{"betweenPixels", {6.25, 6.75, 150, 90}, 12}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
