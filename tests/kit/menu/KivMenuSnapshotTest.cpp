// The moderator menu over a call, rendered at scale 2: a moderator's three switches with the
// recording running, a participant's one-row menu, and the recording indicator over the call.
#include <gtest/gtest.h>

#include "MenuTestSupport.h"
#include "tests/kit/core/SimPreviewTestSupport.h"
#include "sim/TalkerView.h"
#include "tests/support/Snapshot.h"

namespace kiv::testing {
namespace {

// The helpers bring the call to a known state through the SDK double's room callbacks, so the
// pictures depend on the role and the recording alone.
class MenuSnapshotTest : public WithSimPreview<MenuTest> {
 protected:
  // Joins first, because the tiles are delivered through the room's delegate. Running the queue
  // and laying out afterwards keeps pending work from changing the picture later.
  void startCall(const std::string& role) {
    joinAs(role);
    auto talker = sim::TalkerView::create();
    talker->setTiles({{"a", "Ada Lovelace", false, false}, {"b", "Brian Kernighan", false, false}});
    room().roomDidActiveTalkerView(sdk->room(), talker);
    runFor(0.1);
    window->layoutIfNeeded();
  }

  // Call after startCall: a recording notice is ignored until the connection has built the bottom
  // bar, and it takes effect a tenth of a second late.
  void startRecording() {
    room().roomRecordOn(first({{"msg", "Recording started"}}));
    runFor(0.1);
    window->layoutIfNeeded();
  }
};

TEST_F(MenuSnapshotTest, ModeratorMenuWithRecordingOn) {
  startCall("moderator");
  startRecording();
  auto panel = openMenu();
  ASSERT_TRUE(panel && panel->listView);
  // Checked before rendering, so that a lost recording notice fails here and not as a puzzling
  // picture difference.
  ASSERT_TRUE(entry(MenuOptions::recording)->isSelected);
  EXPECT_SNAPSHOT(*window, "kit/menu", "menu-moderator-recording", {.scale = 2});
}

TEST_F(MenuSnapshotTest, ParticipantOneRowMenu) {
  startCall("participant");
  auto panel = openMenu();
  ASSERT_TRUE(panel && panel->listView);
  ASSERT_EQ(panel->listView->visibleCells().size(), 1u);
  EXPECT_SNAPSHOT(*window, "kit/menu", "menu-participant", {.scale = 2});
}

TEST_F(MenuSnapshotTest, RecordingIndicatorOverTheCall) {
  startCall("participant");
  startRecording();
  ASSERT_TRUE(view->recordingImage && view->recordingImage->superview() == view);
  EXPECT_SNAPSHOT(*window, "kit/menu", "recording-indicator", {.scale = 2});
}

}  // namespace
}  // namespace kiv::testing
