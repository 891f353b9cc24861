#pragma once
// What the menu tests share: a call view on a 390 x 844 phone window over the SDK double,
// joined to a group room as "me" in a given role, helpers to open the menu with the top bar's
// button, to reach its rows, and to count "updateMenu" posts.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "kit/core/KivVideoViewClass.h"
#include "kit/menu/KivMenuTableViewCell.h"
#include "kit/menu/KivMenuView.h"
#include "kit/settings/KivEnumerations.h"
#include "kit/settings/KivMenuOptionObject.h"
#include "kit/settings/KivSetting.h"
#include "tests/kit/core/CallTestSupport.h"
#include "tests/support/KivSdkDouble.h"
#include "tests/support/Payloads.h"
#include "ui/core/Device.h"
#include "ui/core/MainQueue.h"
#include "ui/core/NotificationCenter.h"
#include "ui/core/Window.h"
#include "ui/layout/LayoutEngine.h"
#include "ui/testing/Touch.h"

namespace kiv::testing {

// The name of the PNG an image view shows ("gridview", ...), or "" for none.
inline std::string imageName(const ui::ImageView& view) {
  return view.image() ? std::filesystem::path(view.image()->path()).stem().string() : "";
}

class MenuTest : public CallViewTest {
 protected:
  void SetUp() override {
    CallViewTest::SetUp();
    // Every "updateMenu" post, with the entry it carried (null when it carried another object).
    listener = std::make_shared<int>(0);
    subscription = ui::NotificationCenter::defaultCenter().addObserver(listener, updateMenuNotification, [this](const ui::Notification& n) {
      const auto* entry = std::any_cast<std::shared_ptr<KivMenuOptionObject>>(&n.object);
      posted.push_back(entry ? *entry : nullptr);
    });
  }

  // Connects a group room; the bars are laid out 0.1 s later.
  void joinAs(const std::string& role) {
    showCallView(role);
    sdk->connect(connectMetadata("group", {participant("me", "Me", role), participant("a", "Ada")}));
    runFor(0.1);
  }

  // Touches the top bar's menu button and lets the opening animation and the table's reveal end.
  std::shared_ptr<KivMenuView> openMenu() {
    auto button = topButton(TopOptions::menu);
    EXPECT_TRUE(button && ui::testing::tapView(button)) << "the menu button is reachable";
    runFor(1.0);
    window->layoutIfNeeded();
    return view->kivMenuView;
  }

  // The visible row showing the entry of that tag, or null.
  static std::shared_ptr<KivMenuTableViewCell> rowFor(const KivMenuView& panel, MenuOptions tag) {
    if (!panel.listView) return nullptr;
    for (const auto& cell : panel.listView->visibleCells()) {
      auto row = std::dynamic_pointer_cast<KivMenuTableViewCell>(cell);
      if (row && row->menuData() && row->menuData()->optionTag == tag) return row;
    }
    return nullptr;
  }

  std::shared_ptr<KivMenuOptionObject> entry(MenuOptions tag) const {
    for (const auto& e : view->moreOptionList)
      if (e->optionTag == tag) return e;
    return nullptr;
  }

  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : view->moreOptionList) out.push_back(e->name.value_or("?") + (e->isSelected ? ":on" : ":off"));
    return out;
  }

  std::shared_ptr<int> listener;
  ui::Subscription subscription;
  std::vector<std::shared_ptr<KivMenuOptionObject>> posted;
};

}  // namespace kiv::testing
