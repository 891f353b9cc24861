#pragma once
// What the floor tests share: a call view on a 390 x 844 phone window over the SDK double,
// joined to a lecture room as "me" in a given role, and helpers to read the top bar's floor
// button and badge and to reach the request panel and its rows.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "kit/chrome/KivTopOptionView.h"
#include "kit/core/KivVideoViewClass.h"
#include "kit/floor/KivRequestTableViewCell.h"
#include "kit/floor/KivrequestPopOverView.h"
#include "kit/settings/KivEnumerations.h"
#include "kit/settings/KivRequestModel.h"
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

class FloorTest : public CallViewTest {
 protected:
  // Connects a lecture room with those join-time hands; the bars are laid out 0.1 s later.
  void joinAs(const std::string& role, std::vector<nlohmann::json> approved = {}, std::vector<nlohmann::json> raised = {},
              const std::string& mode = "lecture") {
    showCallView(role);
    sdk->connect(connectMetadata(mode, {participant("me", "Me", role), participant("a", "Ada"), participant("b", "Bob")},
                                 std::move(approved), std::move(raised)));
    runFor(0.1);
  }

  std::string badge() const { return view->topOption ? view->topOption->nameLabel->text() : "<no bar>"; }

  // The name of the PNG the raise-hand button shows ("raiseHand", ...), or "" for none.
  std::string floorImage() const {
    if (!view->topOption || !view->topOption->floorRequest) return "<no button>";
    auto image = view->topOption->floorRequest->image(ui::ControlState::normal);
    return image ? std::filesystem::path(image->path()).stem().string() : "";
  }

  // "id:status" of every request of the call view, in order.
  std::vector<std::string> requests() const { return describe(view->floorRequests()); }
  template <class List>
  static std::vector<std::string> describe(const List& list) {
    std::vector<std::string> out;
    for (const auto& r : list) out.push_back(r->clientID.value_or("?") + ":" + r->status.value_or("?"));
    return out;
  }

  // Touches the request-list button, lets the opening animation and the table's reveal end.
  std::shared_ptr<KivrequestPopOverView> openPanel() {
    auto button = topButton(TopOptions::requestList);
    EXPECT_TRUE(button && ui::testing::tapView(button)) << "the request-list button is reachable";
    runFor(1.0);
    window->layoutIfNeeded();
    return view->kivReqPopOver;
  }

  static std::shared_ptr<KivRequestTableViewCell> row(const KivrequestPopOverView& panel, int index) {
    if (!panel.listView) return nullptr;
    return std::dynamic_pointer_cast<KivRequestTableViewCell>(panel.listView->cellForRow(ui::IndexPath(index, 0)));
  }

};

}  // namespace kiv::testing
