// A contact sheet of the kit's images on the backgrounds they are shown on: the default bar
// buttons as the store builds them, and every other named image in an image view.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/settings/KivResources.h"
#include "kit/settings/KivSetting.h"
#include "kit/testing/KivStateReset.h"
#include "tests/support/Snapshot.h"
#include "ui/controls/Bundle.h"
#include "ui/controls/ImageView.h"
#include "ui/core/MainQueue.h"
#include "ui/testing/StateReset.h"

namespace kiv {
namespace {

constexpr double kPad = 10, kStep = 48, kBarHeight = 50;

std::shared_ptr<ui::View> strip(ui::View& parent, double y, ui::Color color) {
  auto bar = ui::View::create();
  bar->setFrame({{kPad, y}, {6 * kStep + 8, kBarHeight}});
  bar->setBackgroundColor(color);
  bar->setCornerRadius(8);
  parent.addSubview(bar);
  return bar;
}

void place(ui::View& bar, const std::vector<std::shared_ptr<ui::View>>& items, double size) {
  for (size_t i = 0; i < items.size(); ++i) {
    items[i]->setFrame({{8 + static_cast<double>(i) * kStep + (40 - size) / 2, (kBarHeight - size) / 2}, {size, size}});
    bar.addSubview(items[i]);
  }
}

std::vector<std::shared_ptr<ui::View>> imageViews(const std::vector<std::string>& names) {
  std::vector<std::shared_ptr<ui::View>> views;
  for (const auto& name : names) {
    auto view = ui::ImageView::create(loadImage(name));
    view->setContentMode(ui::ContentMode::aspectFit);
    views.push_back(view);
  }
  return views;
}

template <class T>
std::vector<std::shared_ptr<ui::View>> asViews(const std::vector<std::shared_ptr<T>>& list) {
  return {list.begin(), list.end()};
}

class KivImagesSnapshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::testing::resetMainQueue();
    ui::Bundle::clearFrameworks();
    kiv::testing::resetSettings();
  }
  void TearDown() override { kiv::testing::resetSettings(); }
};

TEST_F(KivImagesSnapshotTest, ContactSheet) {
  auto& store = KivSetting::shared();
  store.updateRoomMode("lecture");
  auto sheet = ui::View::create();
  sheet->setFrame({{0, 0}, {6 * kStep + 8 + 2 * kPad, 5 * (kBarHeight + kPad) + kPad}});
  sheet->setBackgroundColor(ui::Color::rgba(0.16, 0.22, 0.26));  // stands for the call video

  // The bottom bar's default buttons, then the selected and device images on the same white.
  place(*strip(*sheet, kPad, store.getBottomOptionColor()), asViews(store.getBottomOptionList()), 40);
  place(*strip(*sheet, kPad + 60, ui::Color::white()),
        imageViews({"audio-off", "video-off", "speaker", "earpic", "blueTooth", "privatChat"}), 40);
  // The top bar's default participant buttons, then the moderator's and the floor states.
  auto top = asViews(store.getTopOptionList());
  for (auto& v : imageViews({"notification", "cancelRaise", "finishedRaise"})) top.push_back(v);
  place(*strip(*sheet, kPad + 120, store.getTopOptionColor()), top, 40);
  // Menu row icons on a white card, and the chat back button on the panel's grey.
  place(*strip(*sheet, kPad + 180, ui::Color::white()),
        imageViews({"moderator-mute", "moderator-unmute", "recording-on", "recording", "presentorview", "gridview"}),
        30);
  auto last = strip(*sheet, kPad + 240, ui::Color::gray().withAlpha(0.7));
  place(*last, imageViews({"backBtn"}), 30);
  auto recording = strip(*sheet, kPad + 240, ui::Color::clear());
  recording->setFrame({{kPad + 2 * kStep, kPad + 240}, {2 * kStep + 8, kBarHeight}});
  place(*recording, imageViews({"ani-recording", "animated"}), 40);
  sheet->layoutIfNeeded();

  testing::SnapshotOptions options;
  options.scale = 3;
  options.background = std::nullopt;  // the sheet paints its own
  EXPECT_SNAPSHOT(*sheet, "kit/settings", "contact-sheet", options);
}

}  // namespace
}  // namespace kiv
