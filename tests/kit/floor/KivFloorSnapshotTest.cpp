// The floor control over a call, rendered at scale 2: the moderator's request panel with waiting
// and granted requests, and the top bar region of a participant's screen with the raise-hand
// button in each of its three images.
#include <gtest/gtest.h>

#include <cairo.h>

#include "FloorTestSupport.h"
#include "tests/kit/core/SimPreviewTestSupport.h"
#include "sim/TalkerView.h"
#include "tests/support/Snapshot.h"
#include "ui/render/Renderer.h"

namespace kiv::testing {
namespace {

class FloorSnapshotTest : public WithSimPreview<FloorTest> {
 protected:
  void startCall(const std::string& role, std::vector<nlohmann::json> approved = {}, std::vector<nlohmann::json> raised = {}) {
    joinAs(role, std::move(approved), std::move(raised));
    auto talker = sim::TalkerView::create();
    talker->setTiles({{"a", "Ada Lovelace", false, false}, {"b", "Brian Kernighan", false, false}});
    room().roomDidActiveTalkerView(sdk->room(), talker);
    runFor(0.6);  // the badge is refreshed half a second after the join
    window->layoutIfNeeded();
  }
};

TEST_F(FloorSnapshotTest, ModeratorPanelWithWaitingAndGrantedRequests) {
  startCall("moderator", {hand("b", "Brian Kernighan")}, {hand("a", "Ada Lovelace"), hand("c", "Claude Shannon")});
  ASSERT_EQ(badge(), "3");
  auto panel = openPanel();
  ASSERT_TRUE(panel && panel->listView);
  EXPECT_SNAPSHOT(*window, "kit/floor", "panel-moderator", {.scale = 2});
}

TEST_F(FloorSnapshotTest, ParticipantFloorButtonInItsThreeImages) {
  startCall("participant");
  // The top of the screen, 104 points high (down to the preview), once per status, stacked.
  const double scale = 2;
  const int width = static_cast<int>(window->bounds().width() * scale);
  const int band = static_cast<int>(104 * scale);
  const char* statuses[] = {"noRequest", "waitForApproval", "accepted"};
  auto sheet = ui::render::Surface::create(width, band * 3);
  cairo_t* cr = cairo_create(sheet.get());
  for (int i = 0; i < 3; ++i) {
    view->changeStatusForRequestFloor(statuses[i]);
    auto screen = ui::render::renderToSurface(*window, {.scale = scale});
    cairo_save(cr);
    cairo_rectangle(cr, 0, band * i, width, band);
    cairo_clip(cr);
    cairo_set_source_surface(cr, screen.get(), 0, band * i);
    cairo_paint(cr);
    cairo_restore(cr);
  }
  cairo_destroy(cr);
  cairo_surface_flush(sheet.get());
  EXPECT_EQ(floorImage(), "finishedRaise");
  EXPECT_SNAPSHOT(sheet, "kit/floor", "floor-button-images");
}

}  // namespace
}  // namespace kiv::testing
