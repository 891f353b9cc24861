// The chrome as a user sees it over a call: both bars, the loader, stacked toasts and the audio
// device picker, on a phone-sized window.
#include <gtest/gtest.h>

#include "ChromeTestSupport.h"
#include "kit/chrome/KivAudioMediaListView.h"
#include "kit/chrome/KivBottomOptionView.h"
#include "kit/chrome/KivLoaderView.h"
#include "kit/chrome/KivToastView.h"
#include "kit/chrome/KivTopOptionView.h"
#include "kit/settings/KivAudioMediaModel.h"
#include "tests/support/Snapshot.h"
#include "ui/core/Window.h"

namespace kiv {
namespace {

using testing::ChromeTest;

// A phone-sized screen with room at the top and bottom for the safe area; both bar positions in
// addBars are worked out from these two values.
constexpr ui::Size kScreen{390, 844};
constexpr ui::EdgeInsets kInsets{47, 0, 34, 0};

// Every picture is taken of the whole window, with a full-size call view between the window and
// the chrome. The base SetUp runs first, before any view is made.
class KivChromeSnapshotTest : public ChromeTest {
 protected:
  void SetUp() override {
    ChromeTest::SetUp();
    window = ui::Window::create(kScreen, kInsets);
    window->setBackgroundColor(ui::Color::black());
    callView = ui::View::create();
    callView->setFrame(window->bounds());
    // A stand-in for the remote talker's video: a dim blue-grey picture.
    callView->setBackgroundColor(ui::Color::rgba(0.20, 0.26, 0.33));
    window->addSubview(callView);
  }

  // Places both bars with their default buttons where the call view puts them.
  void addBars() {
    const double w = kScreen.width;
    auto bottomList = KivSetting::shared().getBottomOptionList();
    bottom = KivBottomOptionView::create(bottomList, KivSetting::shared().getBottomOptionColor(), {});
    bottom->rect = callView->bounds();
    // Sixty points a button, but never wider than the screen less 20. Six buttons give 360, which
    // leaves 15 on each side.
    const double bottomWidth = std::min(w - 20, 60.0 * static_cast<double>(bottomList.size()));
    // Reaches 5 points below the safe area: 844 - 34 + 5 - 50 = 765 for the top edge.
    bottom->setFrame({(w - bottomWidth) / 2, kScreen.height - kInsets.bottom + 5 - 50, bottomWidth, 50});
    bottom->setCornerRadius(8);
    callView->addSubview(bottom);

    auto topList = KivSetting::shared().getTopOptionList();
    top = KivTopOptionView::create(topList, KivSetting::shared().getTopOptionColor(), {});
    top->rect = callView->bounds();
    const double topWidth = std::min(w - 20, 60.0 * static_cast<double>(topList.size()));
    // One point below the top inset, so y is 48. A lecture moderator's three buttons make the bar
    // 180 wide, with x at 105.
    top->setFrame({(w - topWidth) / 2, kInsets.top + 1, topWidth, 50});
    top->setCornerRadius(8);
    callView->addSubview(top);
    // The bars place their buttons 0.1 s after creation; without this wait the picture would show
    // them empty.
    runFor(0.1);
  }

  std::shared_ptr<ui::Window> window;
  std::shared_ptr<ui::View> callView;
  // Both bars stay null until addBars has run, and the loader test never calls it.
  std::shared_ptr<KivBottomOptionView> bottom;
  std::shared_ptr<KivTopOptionView> top;
};

TEST_F(KivChromeSnapshotTest, BarsWithDefaultButtonsAndBadges) {
  KivSetting::shared().updateRoomMode("lecture");
  KivSetting::shared().updateUserRole(true);
  addBars();
  bottom->updateMessageCount(3);
  // Has to follow addBars, because placing the badge sets its text to "0".
  top->nameLabel->setText("2");
  EXPECT_SNAPSHOT(*window, "kit/chrome", "bars-default");
}

TEST_F(KivChromeSnapshotTest, LoaderOverTheCallView) {
  auto loader = KivLoaderView::create();
  callView->addSubview(loader);
  // The loader is made with a zero frame; its spinner and text are resized along with it.
  loader->setFrame(callView->bounds());
  // The spinner keeps turning, so the time run here is part of what the picture shows.
  runFor(0.3);
  EXPECT_SNAPSHOT(*window, "kit/chrome", "loader");
}

TEST_F(KivChromeSnapshotTest, TwoToastsStacked) {
  addBars();
  KivToastView::show(callView, "No Request Found", 1.0);
  KivToastView::show(callView, "The host has unmuted all participants", 1.0);
  // The fade-in takes 0.4 s and the fade-out starts at 1.0 s, so 0.5 s falls where both toasts are
  // steady. They sit at y 774 and 714, the lower one over the bottom bar.
  runFor(0.5);  // both faded in
  EXPECT_SNAPSHOT(*window, "kit/chrome", "toasts");
}

TEST_F(KivChromeSnapshotTest, AudioDevicePickerOpen) {
  addBars();
  std::vector<std::shared_ptr<KivAudioMediaModel>> entries;
  for (const char* name : {"Earpiece", "Speaker", "AirPods Pro"}) {
    auto entry = KivAudioMediaModel::create();
    entry->mediaName = name;
    // Compared as a std::string, since == between two character pointers would compare addresses.
    // Just one entry ends up selected.
    entry->isSelected = std::string(name) == "Speaker";
    entries.push_back(entry);
  }
  auto picker = KivAudioMediaListView::create({}, entries);
  picker->setFrame(callView->bounds());
  callView->addSubview(picker);
  runFor(0.1);
  window->layoutIfNeeded();
  // Set directly, so that the list is opaque in the picture whatever alpha it had before.
  picker->listView->setAlpha(1);
  runFor(1.0);
  EXPECT_SNAPSHOT(*window, "kit/chrome", "audio-picker");
}

}  // namespace
}  // namespace kiv
