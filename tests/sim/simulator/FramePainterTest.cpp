// kiv-simulator's frame painter: the kept frame with the keyboard picture over it equals a whole
// redraw with the keyboard drawn on it, as the keyboard comes, stays and goes, and the changed
// rectangles it reports cover what changed.
#include "apps/simulator/FramePainter.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "apps/demo/KeyboardPicture.h"
#include "ui/controls/Keyboard.h"
#include "ui/controls/Label.h"
#include "ui/core/MainQueue.h"
#include "ui/core/NotificationCenter.h"
#include "ui/core/Window.h"
#include "ui/render/Renderer.h"
#include "ui/testing/StateReset.h"

namespace {

class FramePainterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::testing::resetMainQueue();
    ui::testing::resetNotificationCenter();
    ui::testing::resetKeyboard();
    window = ui::Window::create({200, 400});
    window->setBackgroundColor(ui::Color::white());
    label = ui::Label::create();
    label->setFrame({10, 340, 180, 30});
    label->setText("under the keyboard");
    window->addSubview(label);
    list = ui::View::create();  // scrolls by whole pixels under the keyboard
    list->setFrame({0, 20, 200, 300});
    list->setBackgroundColor(ui::Color::white(0.9));
    list->setClipsToBounds(true);
    for (int k = 0; k < 20; ++k) {
      auto row = ui::Label::create();
      row->setFrame({8, 4 + 24.0 * k, 180, 20});
      row->setText("row " + std::to_string(k));
      list->addSubview(row);
    }
    window->addSubview(list);
    window->layoutIfNeeded();
  }
  void TearDown() override { ui::testing::resetKeyboard(); }

  // What the window shows: a whole redraw, the keyboard drawn over it.
  ui::render::Surface expected(double scale) {
    auto whole = ui::render::renderToSurface(*window, {.scale = scale, .background = ui::Color::black()});
    kiv::demo::drawKeyboard(whole, *window, scale);
    return whole;
  }
  static long differing(const ui::render::Surface& a, const ui::render::Surface& b) {
    long count = 0;
    for (int y = 0; y < a.height(); ++y)
      for (int x = 0; x < a.width(); ++x) count += a.pixel(x, y) != b.pixel(x, y);
    return count;
  }
  static bool covers(const std::vector<cairo_rectangle_int_t>& rects, int x, int y) {
    for (const auto& r : rects)
      if (x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height) return true;
    return false;
  }

  std::shared_ptr<ui::Window> window;
  std::shared_ptr<ui::Label> label;
  std::shared_ptr<ui::View> list;
  kiv::simulator::FramePainter painter;
};

TEST_F(FramePainterTest, TheKeyboardComesStaysAndGoes) {
  const double scale = 2;
  painter.paint(*window, ui::now(), scale);
  const ui::Point underKeyboard{100, 355};  // inside the label, under the keyboard when it is up
  const struct {
    const char* what;
    std::function<void()> change;
    bool reported;  // whether a point under the keyboard is among the changed rectangles
  } steps[] = {
      {"keyboard up", [&] { ui::Keyboard::shared().show(window->bounds().size); }, true},
      {"text under it (drawn, then the keyboard over it)", [&] { label->setText("changed under the keyboard"); }, true},
      {"nothing", [] {}, false},
      {"the list scrolls under it", [&] { list->setBounds({0, 48, 200, 300}); }, true},
      {"keyboard down", [&] { ui::Keyboard::shared().hide(window->bounds().size); }, true},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    const auto& frame = painter.paint(*window, ui::now(), scale);
    EXPECT_EQ(differing(frame, expected(scale)), 0);
    EXPECT_EQ(covers(painter.damage(), int(underKeyboard.x * scale), int(underKeyboard.y * scale)), step.reported);
  }
}

}  // namespace
