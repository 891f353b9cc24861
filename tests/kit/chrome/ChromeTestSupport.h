#pragma once
// What the chrome tests share: a fixture that starts every test from fresh shared state (main
// queue, notification centre, settings store and the rest), and small helpers for buttons and
// images.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kit/settings/KivResources.h"
#include "kit/settings/KivSetting.h"
#include "tests/support/SharedState.h"
#include "ui/controls/Button.h"
#include "ui/core/Log.h"
#include "ui/core/MainQueue.h"
#include "ui/core/NotificationCenter.h"

namespace kiv::testing {

class ChromeTest : public ::testing::Test {
 protected:
  void SetUp() override { resetSharedState(); }
  void TearDown() override { resetSharedState(); }

  static void runFor(double seconds) { ui::MainQueue::main().runFor(seconds); }
};

// A host button with a tag and no image.
inline std::shared_ptr<ui::Button> hostButton(long tag) {
  auto button = ui::Button::create(ui::ButtonType::custom);
  button->setTag(tag);
  return button;
}

inline std::vector<std::shared_ptr<ui::Button>> hostButtons(const std::vector<long>& tags) {
  std::vector<std::shared_ptr<ui::Button>> buttons;
  for (long tag : tags) buttons.push_back(hostButton(tag));
  return buttons;
}

inline std::vector<long> tagsOf(const std::vector<std::shared_ptr<ui::Button>>& buttons) {
  std::vector<long> tags;
  for (const auto& b : buttons) tags.push_back(b->tag());
  return tags;
}

// The file name (without ".png") an image was loaded from, or "" for none.
inline std::string imageName(const std::shared_ptr<ui::Image>& image) {
  if (!image) return "";
  std::string path = image->path();
  if (auto slash = path.rfind('/'); slash != std::string::npos) path = path.substr(slash + 1);
  if (path.size() > 4 && path.ends_with(".png")) path.resize(path.size() - 4);
  return path;
}

}  // namespace kiv::testing
