// Call screen layout: where the bars and the preview sit, dragging the preview with a finger,
// the fade of the bars, rotation and the recording indicator.
#include <gtest/gtest.h>

#include <filesystem>

#include "CallTestSupport.h"
#include "kit/chrome/KivBottomOptionView.h"
#include "kit/chrome/KivToastView.h"
#include "kit/chrome/KivTopOptionView.h"
#include "kit/core/sdk/KivPlayerView.h"
#include "kit/settings/KivResources.h"
#include "ui/controls/ImageView.h"
#include "ui/testing/Touch.h"

namespace kiv {
namespace {

using nlohmann::json;
using testing::CallViewTest;
using namespace kiv::testing;

// Checks the call screen's geometry in numbers worked out from the window size and its insets of
// 47 at the top and 34 at the bottom. startCall builds a connected call on a window of a chosen
// size; the tests then drag, tap or rotate it through the window and read back frames, alpha and
// hidden flags. Fades and the layout call to the SDK finish later, so runFor stands between an
// action and its final state. Several expectations depend on earlier steps, such as the preview's
// place after a rotation, which differs with the bars shown or hidden.
std::vector<std::shared_ptr<ui::Button>> hostButtons(size_t n) {
  std::vector<std::shared_ptr<ui::Button>> buttons;
  for (size_t i = 0; i < n; ++i) {
    auto b = ui::Button::create(ui::ButtonType::custom);
    b->setTag(static_cast<long>(i + 1));
    buttons.push_back(b);
  }
  return buttons;
}

// A null image gives an empty name, so a missing picture fails a comparison and does not crash the
// test.
std::string fileName(const std::shared_ptr<ui::Image>& image) {
  return image ? std::filesystem::path(image->path()).stem().string() : "";
}

class KivVideoViewClassLayoutTest : public CallViewTest {
 protected:
  // Connected, with a remote talker behind everything, as a user sees the call.
  void startCall(ui::Size screen = kPhone) {
    // Replaces the window from SetUp. This has to come before showCallView, which sizes the view
    // to the window.
    window = ui::Window::create(screen, kPhoneInsets);
    showCallView();
    connectGroup();
    sdk->roomDelegate()->roomDidActiveTalkerView(sdk->room(), ui::View::create());
    window->layoutIfNeeded();
  }
};

// The width field is the expected width of the bar, not an input.
struct BarCase {
  double screenWidth;
  size_t buttons;
  double width;
};

// The base is already a GoogleTest fixture, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class KivBarWidthTest : public KivVideoViewClassLayoutTest, public ::testing::WithParamInterface<BarCase> {};

TEST_P(KivBarWidthTest, BottomBarIsCentredFiveBelowTheSafeAreaWithTheCappedWidth) {
  const auto c = GetParam();
  // The list goes into the settings store before the call starts, so the bar is built with it from
  // the beginning.
  KivSetting::shared().configureBottomOptionList(hostButtons(c.buttons));
  startCall({c.screenWidth, 844});
  const ui::Rect bar = view->bottomView->frame();
  EXPECT_DOUBLE_EQ(bar.width(), c.width);
  EXPECT_DOUBLE_EQ(bar.height(), 50);
  EXPECT_DOUBLE_EQ(bar.midX(), c.screenWidth / 2);
  // The safe area ends at 844 - 34 = 810, and the bar's lower edge reaches 815, five points into
  // the inset.
  EXPECT_DOUBLE_EQ(bar.maxY(), 844 - 34 + 5);
  EXPECT_DOUBLE_EQ(view->bottomView->cornerRadius(), 8);
  EXPECT_EQ(view->bottomView->rect, view->bounds());
  EXPECT_DOUBLE_EQ(KivVideoViewClass::optionBarWidth(c.screenWidth, c.buttons), c.width);
}

// The rows agree with 60 points a button, limited to the screen width less 20 and to 390. Six
// buttons want 360 and get 355 on a 375-point screen; eight want 480 and get 390 on a 414-point
// screen, where the screen alone would allow 394.
INSTANTIATE_TEST_SUITE_P(Widths, KivBarWidthTest,
                         ::testing::Values(BarCase{375, 6, 355}, BarCase{375, 5, 300}, BarCase{768, 6, 360},
                                           BarCase{410, 8, 390}, BarCase{414, 8, 390}),
                         [](const auto& info) {
                           // Test names may hold letters, digits and underscores. Without the cast
                           // to int, to_string would give "375.000000", and the dot is not
                           // allowed. Each pair of width and button count has to be unique for the
                           // same reason.
                           return std::to_string(static_cast<int>(info.param.screenWidth)) + "pt_" +
                                  std::to_string(info.param.buttons) + "buttons";
                         });

TEST_F(KivVideoViewClassLayoutTest, DefaultBottomButtonsSitEverySixtyPointsWithTheBadgeBesideTheChat) {
  startCall();
  const auto& bar = *view->bottomView;
  ASSERT_EQ(bar.optionList.size(), 6u);
  std::vector<double> xs;
  for (const auto& b : bar.optionList) {
    EXPECT_EQ(b->superview().get(), &bar);
    EXPECT_EQ(b->frame().size, (ui::Size{40, 40}));
    xs.push_back(b->frame().x());
  }
  EXPECT_EQ(xs, (std::vector<double>{10, 70, 130, 190, 250, 310}));
  // That makes 275, over the right part of the chat button, which spans 250 to 290.
  EXPECT_DOUBLE_EQ(bar.nameLabel->frame().x(), 60 * 4 + 40 - 5) << "the chat button is fifth";
}

TEST_F(KivVideoViewClassLayoutTest, TopBarSitsOneBelowTheSafeAreaAndThePreviewTenBelowIt) {
  startCall();
  const ui::Rect top = view->topOption->frame();
  // Two buttons at 60 points each give the width of 120, and the top is the inset of 47 plus 1.
  EXPECT_EQ(top, (ui::Rect{(390 - 120) / 2.0, 48, 120, 50}));
  EXPECT_DOUBLE_EQ(view->topOption->cornerRadius(), 8);
  const auto& buttons = view->topOption->optionList;
  ASSERT_EQ(buttons.size(), 2u);
  EXPECT_DOUBLE_EQ(buttons[0]->frame().x(), 10);
  EXPECT_DOUBLE_EQ(buttons[1]->frame().x(), 70);
  // Counted from the inset and not from the bar's own top of 48, so the preview starts at 107,
  // nine points below the bar's lower edge at 98.
  EXPECT_DOUBLE_EQ(view->topViewHeight, 47 + 50 + 10);
  EXPECT_EQ(view->localPlayer->frame(), (ui::Rect{270, 107, 110, 130}));
  // Front to back: the bars over the preview, all of them over the talker view.
  const auto& subs = view->subviews();
  // Subviews are ordered from back to front, so a smaller index lies further behind.
  auto at = [&](const std::shared_ptr<ui::View>& v) { return std::find(subs.begin(), subs.end(), v) - subs.begin(); };
  EXPECT_LT(at(view->localPlayer), at(view->bottomView));
  EXPECT_LT(at(view->bottomView), at(view->topOption));
}

class KivPreviewDragTest : public KivVideoViewClassLayoutTest {
 protected:
  void SetUp() override {
    KivVideoViewClassLayoutTest::SetUp();
    startCall();
    // A finger lands on the preview and moves far enough for the pan to begin.
    const ui::Point c = view->localPlayer->center();
    // The finger is not lifted here. Each test goes on with the same gesture through moveTo, and
    // those that need the drag to end send the ended phase themselves.
    window->sendTouch(ui::TouchPhase::began, c);
    window->sendTouch(ui::TouchPhase::moved, {c.x - 20, c.y});
  }
  void moveTo(ui::Point p) { window->sendTouch(ui::TouchPhase::moved, p); }
  ui::Point centre() const { return view->localPlayer->center(); }
};

TEST_F(KivPreviewDragTest, FollowsTheFingerInsideItsLimits) {
  moveTo({200, 300});
  EXPECT_EQ(centre(), (ui::Point{200, 300}));
  // For the 110 x 130 preview the lower limits are 55 and 65 + 20 = 85, the upper ones 390 - 55 =
  // 335 and 844 - 170 = 674. Points exactly on a limit are accepted.
  moveTo({55, 85});  // both lower limits: w/2 and h/2 + 20
  EXPECT_EQ(centre(), (ui::Point{55, 85}));
  moveTo({335, 674});  // both upper limits: W - w/2 and H - (h + 40)
  EXPECT_EQ(centre(), (ui::Point{335, 674}));
}

TEST_F(KivPreviewDragTest, PastTheLeftEdgeOnlyTheVerticalFollows) {
  moveTo({200, 300});
  // One point short of the limit of 55. The horizontal value is dropped and not clamped, so the
  // centre keeps x = 200 while y moves to 400.
  moveTo({54, 400});
  EXPECT_EQ(centre(), (ui::Point{200, 400}));
  moveTo({-30, 420});
  EXPECT_EQ(centre(), (ui::Point{200, 420}));
}

TEST_F(KivPreviewDragTest, BelowTheBottomLimitTheVerticalStays) {
  moveTo({200, 300});
  // One point past 674, so y keeps its 300 while x still follows. Each axis is judged on its own.
  moveTo({150, 675});
  EXPECT_EQ(centre(), (ui::Point{150, 300}));
  moveTo({100, 84});
  EXPECT_EQ(centre(), (ui::Point{100, 300})) << "above the top limit too";
}

TEST_F(KivPreviewDragTest, LiftingTheFingerLeavesThePreviewWhereItIs) {
  moveTo({200, 300});
  window->sendTouch(ui::TouchPhase::ended, {200, 300});
  runFor(0.5);
  EXPECT_EQ(centre(), (ui::Point{200, 300}));
  EXPECT_TRUE(view->isOptionShow) << "a drag is not a tap";
}

TEST_F(KivPreviewDragTest, RotationPutsThePreviewBackAtTheNewTopRight) {
  moveTo({100, 500});
  window->sendTouch(ui::TouchPhase::ended, {100, 500});
  // Leaves just the calls made by the rotation to be counted.
  sdk->clearCalls();
  window->rotate(true);
  ASSERT_EQ(view->bounds().size, (ui::Size{844, 390}));
  EXPECT_DOUBLE_EQ(view->topViewHeight, 0 + 50 + 10) << "no top inset in landscape";
  // The dragged position is given up: x is 844 - 120 = 724 and y is the new topViewHeight of 60.
  EXPECT_EQ(view->localPlayer->frame(), (ui::Rect{844 - 120, 60, 110, 130}));
  // The frames change during the rotation itself, but the SDK hears of it 0.1 s later, so the
  // count is read on both sides of that delay.
  EXPECT_EQ(sdk->count("adjustLayout"), 0u);
  runFor(0.1);
  EXPECT_EQ(sdk->count("adjustLayout"), 1u);
  // The bars follow the new size.
  EXPECT_DOUBLE_EQ(view->bottomView->frame().midX(), 422);
  // In landscape the bottom inset is 21, which puts the bar's lower edge at 374.
  EXPECT_DOUBLE_EQ(view->bottomView->frame().maxY(), 390 - 21 + 5);
  EXPECT_DOUBLE_EQ(view->topOption->frame().midX(), 422);
  EXPECT_DOUBLE_EQ(view->topOption->frame().y(), 1);

  window->rotate(false);
  EXPECT_EQ(view->localPlayer->frame(), (ui::Rect{270, 107, 110, 130}));
}

TEST_F(KivVideoViewClassLayoutTest, RotationBeforeConnectionDoesNothing) {
  showCallView();
  const ui::Rect before = view->localPlayer->frame();
  window->rotate(true);
  // Past the 0.1 s after which a connected call would ask the SDK to adjust its layout.
  runFor(0.2);
  EXPECT_EQ(view->localPlayer->frame(), before);
  EXPECT_EQ(sdk->count("adjustLayout"), 0u);
}

TEST_F(KivVideoViewClassLayoutTest, ATapOnTheCallFadesBothBarsOutThenHidesThem) {
  startCall();
  const double t0 = ui::now();
  ui::testing::tap(window, {195, 450});
  auto& bottom = *view->bottomView;
  auto& top = *view->topOption;
  EXPECT_DOUBLE_EQ(bottom.alpha(), 0);
  EXPECT_DOUBLE_EQ(top.alpha(), 0);
  // Sampled halfway through the 0.25 s fade. The wide tolerance takes anything from 0.25 to 0.75,
  // so the test does not depend on the easing curve.
  EXPECT_NEAR(bottom.presentationAlpha(t0 + 0.125), 0.5, 0.25) << "on its way out";
  // The alpha is set at the tap, but isHidden and isOptionShow change when the fade ends. Until
  // then the view still counts the bars as shown.
  EXPECT_FALSE(bottom.isHidden());
  EXPECT_TRUE(view->isOptionShow);
  runFor(0.25);
  EXPECT_TRUE(bottom.isHidden());
  EXPECT_TRUE(top.isHidden());
  EXPECT_FALSE(view->isOptionShow);

  ui::testing::tap(window, {195, 450});
  EXPECT_DOUBLE_EQ(bottom.alpha(), 1);
  // Fading in works the same way: the alpha is already 1, yet the hidden flag is lifted at the
  // end.
  EXPECT_TRUE(bottom.isHidden()) << "still hidden while fading back";
  runFor(0.25);
  EXPECT_FALSE(bottom.isHidden());
  EXPECT_FALSE(top.isHidden());
  EXPECT_TRUE(view->isOptionShow);
}

TEST_F(KivVideoViewClassLayoutTest, TwoTapsInsideOneFadeLeaveTheBarsHidden) {
  startCall();
  ui::testing::tap(window, {195, 450});
  runFor(0.1);
  // The first fade has 0.15 s left, so isOptionShow is still true and this tap starts another
  // fade-out, not a fade-in.
  ui::testing::tap(window, {195, 450});
  // The second fade ends 0.25 s after its tap, so both are over. The next tap then finds the bars
  // hidden and brings them back.
  runFor(0.3);
  EXPECT_FALSE(view->isOptionShow);
  EXPECT_TRUE(view->bottomView->isHidden());
  ui::testing::tap(window, {195, 450});
  runFor(0.25);
  EXPECT_TRUE(view->isOptionShow);
  EXPECT_FALSE(view->bottomView->isHidden());
  EXPECT_DOUBLE_EQ(view->bottomView->alpha(), 1);
}

TEST_F(KivVideoViewClassLayoutTest, ATapBeforeTheBarsExistDoesNothing) {
  showCallView();
  ui::testing::tap(window, {195, 450});
  runFor(0.3);
  EXPECT_TRUE(view->isOptionShow);
}

TEST_F(KivVideoViewClassLayoutTest, RotationWithTheBarsHiddenPutsThePreviewFiveBelowTheSafeArea) {
  startCall();
  ui::testing::tap(window, {195, 450});
  runFor(0.25);
  // Turning there and back restores the portrait size, so the hidden bars are the one difference
  // from the usual layout: the top is 47 + 5 = 52 where it would be 107.
  window->rotate(true);
  window->rotate(false);
  EXPECT_DOUBLE_EQ(view->topViewHeight, 47 + 5);
  EXPECT_EQ(view->localPlayer->frame(), (ui::Rect{270, 52, 110, 130}));
}

TEST_F(KivVideoViewClassLayoutTest, RecordingIndicatorBlinksCentredUnderTheSafeAreaTop) {
  startCall();
  view->recordingUi(true);
  auto indicator = view->recordingImage;
  ASSERT_TRUE(indicator);
  EXPECT_EQ(indicator->superview().get(), view.get());
  EXPECT_EQ(view->subviews().back(), indicator);
  // (390 - 40) / 2 = 175 across, and the top inset of 47 plus 1 down.
  EXPECT_EQ(indicator->frame(), (ui::Rect{175, 48, 40, 40}));
  EXPECT_EQ(indicator->tintColor(), ui::Color::clear());
  ASSERT_EQ(indicator->animationImages().size(), 2u);
  EXPECT_EQ(fileName(indicator->animationImages()[0]), "ani-recording");
  EXPECT_EQ(fileName(indicator->animationImages()[1]), "animated");
  // The tint is clear, so an image drawn as a template would be invisible; this one has to keep
  // its own colours.
  EXPECT_FALSE(indicator->rendersAsTemplate(*indicator->image()));
  EXPECT_DOUBLE_EQ(indicator->animationDuration(), 1.0);
  EXPECT_EQ(indicator->animationRepeatCount(), 0);
  const double t = ui::now();
  // Two images share a cycle of 1 s, half a second each. 0.25 falls in the first half and 0.75 in
  // the second, and 10.25 comes round to the first again.
  EXPECT_EQ(fileName(indicator->imageAt(t + 0.25)), "ani-recording");
  EXPECT_EQ(fileName(indicator->imageAt(t + 0.75)), "animated");
  EXPECT_EQ(fileName(indicator->imageAt(t + 10.25)), "ani-recording") << "repeats without end";

  view->recordingUi(false);
  EXPECT_FALSE(indicator->isAnimating());
  EXPECT_FALSE(indicator->superview());
  EXPECT_EQ(view->recordingImage, indicator) << "kept";

  view->recordingUi(true);
  // The old indicator is still held by the local pointer, so a new one cannot have taken over its
  // address.
  EXPECT_NE(view->recordingImage, indicator) << "a new indicator per recording";
  EXPECT_EQ(view->recordingImage->frame(), (ui::Rect{175, 48, 40, 40}));
}

TEST_F(KivVideoViewClassLayoutTest, RecordingTwiceWithoutStoppingShowsOneIndicator) {
  startCall();
  view->recordingUi(true);
  view->recordingUi(true);
  size_t indicators = 0;
  // Counts every image view placed directly in the call view, adding 1 for each cast that
  // succeeds. This works as long as the indicator is the one image view at that level.
  for (const auto& v : view->subviews()) indicators += dynamic_cast<ui::ImageView*>(v.get()) != nullptr;
  EXPECT_EQ(indicators, 1u);
}

TEST_F(KivVideoViewClassLayoutTest, WithoutTheBundleAnEarlierIndicatorIsShownAgainOrNone) {
  startCall();
  // An existing but empty folder, so the lookup succeeds in finding a directory and fails to find
  // the images.
  const auto empty = std::filesystem::temp_directory_path() / "kiv-call-no-bundle";
  std::filesystem::create_directories(empty);
  setResourceDirectory(empty.string());
  view->recordingUi(true);
  EXPECT_FALSE(view->recordingImage) << "no bundle, no earlier indicator: nothing";

  // nullopt ends the override, so the images load again and an indicator exists for the second
  // half of the test.
  setResourceDirectory(std::nullopt);
  view->recordingUi(true);
  auto earlier = view->recordingImage;
  ASSERT_TRUE(earlier);
  view->recordingUi(false);
  setResourceDirectory(empty.string());
  view->recordingUi(true);
  // With no images to build a new one, the indicator kept from the last recording is put back,
  // started and given its frame again.
  EXPECT_EQ(view->recordingImage, earlier);
  EXPECT_EQ(earlier->superview().get(), view.get());
  EXPECT_TRUE(earlier->isAnimating());
  EXPECT_EQ(earlier->frame(), (ui::Rect{175, 48, 40, 40}));
  // Puts the normal lookup back for the tests that follow.
  setResourceDirectory(std::nullopt);
}

TEST_F(KivVideoViewClassLayoutTest, ToastsStackUpwardsSixtyPointsApart) {
  window = ui::Window::create({390, 800}, kPhoneInsets);
  showCallView();
  connectGroup();
  // The three arrive without any queue time between them, so all are on screen together and have
  // to make room for one another.
  for (const char* text : {"one", "two", "three"}) sdk->roomDelegate()->roomDidEventError(sdk->room(), eventError(text));
  std::vector<double> tops;
  for (const auto& v : view->subviews())
    if (dynamic_cast<KivToastView*>(v.get())) tops.push_back(v->frame().y());
  // The first sits 70 points above the bottom of the 800-point window, and each later one 60
  // points higher: 730, 670, 610. The loop meets them in the order they were added.
  EXPECT_EQ(tops, (std::vector<double>{730, 670, 610}));
}

}  // namespace
}  // namespace kiv
