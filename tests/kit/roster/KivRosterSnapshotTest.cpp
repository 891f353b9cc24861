// The participant panel over a call, rendered at scale 2: as a moderator and as a participant
// sees it (a muted participant, an unread counter), and half-way through its slide.
#include <gtest/gtest.h>

#include "RosterTestSupport.h"
#include "tests/kit/core/SimPreviewTestSupport.h"
#include "sim/TalkerView.h"
#include "tests/support/Snapshot.h"

namespace kiv::testing {
namespace {

class RosterSnapshotTest : public WithSimPreview<RosterTest> {
 protected:
  void startCall(const std::string& role) {
    joinAs(role, {participant("me", "Mia Ewing", role), participant("b", "Brian Kernighan", "moderator"),
                  participant("a", "Ada Lovelace", "participant", true, false),
                  participant("c", "Claude Shannon", "participant", false, true), participant("g", "grace")});
    view->participantList[2]->chatCount = 2;  // two unread private messages from Ada
    auto talker = sim::TalkerView::create();
    talker->setTiles({{"a", "Ada Lovelace", true, false}, {"b", "Brian Kernighan", false, false}});
    view->roomDidActiveTalkerView(sdk->room(), talker);
    runFor(0.2);
    window->layoutIfNeeded();
  }

  void expectScreen(const std::string& name) {
    window->layoutIfNeeded();
    EXPECT_SNAPSHOT(*window, "kit/roster", name, {.scale = 2});
  }
};

TEST_F(RosterSnapshotTest, PanelForAModerator) {
  startCall("moderator");
  openPanel();
  expectScreen("panel-moderator");
}

TEST_F(RosterSnapshotTest, PanelForAParticipant) {
  startCall("participant");
  openPanel();
  expectScreen("panel-participant");
}

TEST_F(RosterSnapshotTest, PanelHalfWayThroughItsSlide) {
  startCall("moderator");
  ASSERT_TRUE(ui::testing::tapView(topButton(TopOptions::userList)));
  runFor(0.5);
  expectScreen("panel-mid-slide");
}

}  // namespace
}  // namespace kiv::testing
