/*
 * Follows toasts from being shown to being removed, with the test stepping the time. Showing one
 * adds it to the target at once, above the toasts that are still there; it fades in for 0.4 s,
 * starts to fade out when its duration is over and leaves the target 0.4 s later. The fixture
 * finds toasts by searching the target's subviews, so what it returns is what is attached at that
 * moment.
 */
#include "kit/chrome/KivToastView.h"

#include <gtest/gtest.h>

#include <vector>

#include "ChromeTestSupport.h"
#include "ui/controls/Font.h"

namespace kiv {
namespace {

using testing::ChromeTest;

class KivToastViewTest : public ChromeTest {
 protected:
  void SetUp() override {
    ChromeTest::SetUp();
    target = ui::View::create();
    target->setFrame({0, 0, 390, 800});
  }

  // Keeps the order of the subviews, so the toast shown last is at the back. The cast skips
  // children of other types.
  std::vector<std::shared_ptr<KivToastView>> toasts() const {
    std::vector<std::shared_ptr<KivToastView>> found;
    for (const auto& v : target->subviews()) {
      if (auto t = std::dynamic_pointer_cast<KivToastView>(v)) found.push_back(t);
    }
    return found;
  }

  std::shared_ptr<ui::View> target;
};

TEST_F(KivToastViewTest, ThreeToastsStackUpwardsSixtyPointsApart) {
  for (int i = 0; i < 3; ++i) KivToastView::show(target, "No Request Found", 1.0);
  const auto shown = toasts();
  ASSERT_EQ(shown.size(), 3u);
  // The first toast starts 70 above the target's lower edge, 800 - 70 = 730, and each further one
  // 60 higher. At 50 points tall they keep a gap of 10.
  const double tops[] = {730, 670, 610};
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(shown[i]->frame(), ui::Rect(20, tops[i], 350, 50)) << i;
}

TEST_F(KivToastViewTest, ToastIsADarkRoundedBannerWithATwoLineWhiteLabel) {
  KivToastView::show(target, "The host has unmuted all participants", 1.0);
  auto toast = toasts().at(0);
  EXPECT_EQ(toast->backgroundColor(), ui::Color::darkGray());
  EXPECT_DOUBLE_EQ(toast->cornerRadius(), 4);
  ASSERT_TRUE(toast->hasTextLabel());
  const auto& label = toast->textLabel();
  EXPECT_EQ(label->superview().get(), toast.get());
  // Inset by 5 on every side of the 350 by 50 toast.
  EXPECT_EQ(label->frame(), ui::Rect(5, 5, 340, 40));
  EXPECT_EQ(label->text(), "The host has unmuted all participants");
  EXPECT_EQ(label->textColor(), ui::Color::white());
  EXPECT_EQ(label->backgroundColor(), ui::Color::clear());
  EXPECT_EQ(label->textAlignment(), ui::TextAlignment::center);
  EXPECT_EQ(label->numberOfLines(), 2);
  EXPECT_EQ(label->font(), ui::Font::systemFont(13));
}

TEST_F(KivToastViewTest, FadesInStaysFadesOutAndLeaves) {
  KivToastView::show(target, "Room error", 1.0);
  auto toast = toasts().at(0);
  const auto& label = toast->textLabel();
  EXPECT_DOUBLE_EQ(toast->alpha(), 0.9);
  EXPECT_DOUBLE_EQ(label->alpha(), 0.9);
  // The alpha property holds its final value at once, while the one on screen is still climbing.
  // Half of 0.9 is 0.45; the wide tolerance allows for an animation curve that isn't linear.
  EXPECT_NEAR(toast->presentationAlpha(0.2), 0.45, 0.2) << "half way through the 0.4 s fade-in";

  // The waits add up to 0.99, 1.01, 1.39 and 1.41, just before and after the two turning points at
  // 1.0 and 1.4. The duration therefore counts from the call to show and includes the fade-in.
  runFor(0.99);
  EXPECT_DOUBLE_EQ(toast->alpha(), 0.9);
  runFor(0.02);  // 1.01: fading out
  EXPECT_DOUBLE_EQ(toast->alpha(), 0);
  EXPECT_DOUBLE_EQ(label->alpha(), 0);
  EXPECT_EQ(toast->superview(), target) << "still there while fading";
  runFor(0.38);  // 1.39
  EXPECT_EQ(toast->superview(), target);
  runFor(0.02);  // 1.41
  EXPECT_EQ(toast->superview(), nullptr);
  EXPECT_TRUE(toasts().empty());
}

TEST_F(KivToastViewTest, ToastShownWhileAnOlderOneFadesIsPlacedAboveAndStaysThere) {
  KivToastView::show(target, "first", 1.0);
  // Between 1.0 and 1.4, so the first toast is still a subview and still takes up its place.
  runFor(1.2);  // the first is fading out
  KivToastView::show(target, "second", 1.0);
  auto second = toasts().back();
  EXPECT_EQ(second->frame().y(), 670);
  runFor(0.3);  // the first is gone
  ASSERT_EQ(toasts().size(), 1u);
  EXPECT_EQ(second->frame().y(), 670) << "toasts do not move down";
}

TEST_F(KivToastViewTest, DurationIsHonoured) {
  KivToastView::show(target, "long", 3.0);
  // The duration of 3.0 plus the 0.4 s fade-out ends at 3.4, which this wait and the next one
  // bracket.
  runFor(3.39);
  EXPECT_EQ(toasts().size(), 1u);
  runFor(0.02);
  EXPECT_TRUE(toasts().empty());
}

TEST_F(KivToastViewTest, ToastSitsInsideATargetThatIsNotAtItsSuperviewsOrigin) {
  auto parent = ui::View::create();
  parent->setFrame({0, 0, 500, 1000});
  parent->addSubview(target);
  target->setFrame({100, 50, 300, 600});
  KivToastView::show(target, "inside", 1.0);
  // Worked out in the target's own coordinates: 600 - 70 = 530 and 300 - 40 = 260. The target's
  // offset of 100 and 50 within its parent must not be added.
  EXPECT_EQ(toasts().at(0)->frame(), ui::Rect(20, 530, 260, 50));
}

TEST_F(KivToastViewTest, WithoutATargetNothingIsShown) {
  ui::log::ScopedLogCapture log(ui::log::Level::debug);
  KivToastView::show(nullptr, "nowhere", 1.0);
  // No fade-out or removal may be queued for a toast that has nowhere to go, though its message is
  // still logged.
  EXPECT_EQ(ui::MainQueue::main().pendingCount(), 0u);
  EXPECT_TRUE(log.contains("nowhere"));
}

TEST_F(KivToastViewTest, ReleasedTargetTakesItsToastsAlong) {
  KivToastView::show(target, "gone", 1.0);
  std::weak_ptr<KivToastView> toast = toasts().at(0);
  target.reset();
  EXPECT_TRUE(toast.expired()) << "pending work must not keep the toast alive";
  // Runs past the moments at which the toast would have faded and left, so that its queued work
  // meets a toast that no longer exists.
  runFor(2);
}

TEST_F(KivToastViewTest, LabelIsMadeOnFirstAccessFromTheToastsSize) {
  auto toast = KivToastView::create({0, 0, 200, 60});
  EXPECT_FALSE(toast->hasTextLabel());
  // A copy of the pointer, not a reference to the toast's own, so that the comparison below would
  // notice a label made anew.
  const auto label = toast->textLabel();
  EXPECT_EQ(label->frame(), ui::Rect(5, 5, 190, 50));
  toast->setFrame({0, 0, 300, 80});
  EXPECT_EQ(toast->textLabel(), label) << "kept from then on";
  EXPECT_FALSE(KivToastView::createFromArchive()->hasTextLabel());
}

}  // namespace
}  // namespace kiv
