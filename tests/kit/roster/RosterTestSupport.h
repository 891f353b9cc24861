#pragma once
// What the roster tests share: a fixture with a call view on a 390 x 844 phone window over the
// SDK double, joined to a room as "me", and helpers to open the participant panel with a finger
// and to reach its rows.
#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <string>
#include <vector>

#include "kit/core/KivVideoViewClass.h"
#include "kit/roster/KivParticipantListView.h"
#include "kit/roster/KivRosterTableViewCell.h"
#include "kit/settings/KivEnumerations.h"
#include "kit/settings/KivParticipantModelObject.h"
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

using Record = std::shared_ptr<KivParticipantModelObject>;

// Every roster notification posted, in order, with its record.
struct RosterNotifications {
  struct Posted {
    std::string name;
    Record record;
  };
  std::shared_ptr<int> token = std::make_shared<int>(0);
  std::vector<ui::Subscription> subscriptions;
  std::vector<Posted> posted;

  RosterNotifications() {
    for (const auto& name : {UserUpdateNotification, userConnectedNotification, userDisconnectedNotification}) {
      subscriptions.push_back(ui::NotificationCenter::defaultCenter().addObserver(token, name, [this](const ui::Notification& n) {
        const auto* record = std::any_cast<Record>(&n.object);
        posted.push_back({n.name, record ? *record : nullptr});
      }));
    }
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& p : posted) out.push_back(p.name);
    return out;
  }
};

class RosterTest : public CallViewTest {
 protected:
  // A call view on the window, joined as "me" with `role`, the room's user list `users` (and
  // its raised hands).
  void joinAs(const std::string& role, std::vector<nlohmann::json> users, const std::string& mode = "group",
              std::vector<nlohmann::json> raisedHands = {}) {
    showCallView(role);
    sdk->connect(connectMetadata(mode, std::move(users), {}, std::move(raisedHands)));
    runFor(0.1);
  }

  // Touches the user-list button and waits until the slide and the table's fade have ended.
  std::shared_ptr<KivParticipantListView> openPanel() {
    auto button = topButton(TopOptions::userList);
    EXPECT_TRUE(button && ui::testing::tapView(button)) << "the user-list button is reachable";
    runFor(1.25);
    window->layoutIfNeeded();
    return view->kivparticipantView;
  }

  // The panel's visible row of a record's position in a section, or null.
  static std::shared_ptr<KivRosterTableViewCell> row(const KivParticipantListView& panel, int section, int index) {
    if (!panel.listView) return nullptr;
    return std::dynamic_pointer_cast<KivRosterTableViewCell>(panel.listView->cellForRow(ui::IndexPath(index, section)));
  }

  // Every SDK command of these names, in order (queries left out).
  std::vector<SdkCall> commandsNamed(const std::vector<std::string>& names) const {
    std::vector<SdkCall> out;
    for (const auto& call : sdk->commands())
      for (const auto& name : names)
        if (call.name == name) out.push_back(call);
    return out;
  }

};

}  // namespace kiv::testing
