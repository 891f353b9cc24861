/*
 * Tests the two views the simulation draws, the talker view and the local preview. Layout is
 * checked as plain geometry, by asking for tile frames at a given size without drawing. Drawing is
 * checked by rendering a view into memory at a chosen time and comparing whole images for equality
 * or difference. The last tests join a simulated room and check that room and stream calls reach
 * the views.
 */
#include <gtest/gtest.h>

#include <cairo.h>

#include "kit/core/sdk/KivRtcFactory.h"
#include "sim/KivSim.h"
#include "sim/LocalPreview.h"
#include "sim/TalkerView.h"
#include "tests/sim/conference/SimTestSupport.h"

namespace kiv::sim::testing {
namespace {

// Renders what a view draws at `time` into a small image and returns its pixels.
std::vector<unsigned char> pixels(const ui::View& view, double time) {
  // The image takes its size from the bounds, with fractions cut off, so a view needs a frame
  // before it is passed in.
  const int w = static_cast<int>(view.bounds().width()), h = static_cast<int>(view.bounds().height());
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(surface);
  view.drawContent(cr, view.bounds(), time);
  cairo_destroy(cr);
  // Cairo requires a flush before the pixel memory is read directly.
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  // Copies the bytes before the surface that owns them is destroyed. At 120 by 160 a row takes 480
  // bytes, giving 76800 in all.
  std::vector<unsigned char> out(data, data + cairo_image_surface_get_stride(surface) * h);
  cairo_surface_destroy(surface);
  return out;
}

std::vector<Tile> tiles(size_t n) {
  std::vector<Tile> out;
  // The two flags vary by index: the first is set on even tiles, the second on tile 1 alone. Two
  // tiles are enough to show both values of each.
  for (size_t i = 0; i < n; ++i) out.push_back({"c" + std::to_string(i), "Person " + std::to_string(i), i % 2 == 0, i == 1});
  return out;
}

bool overlap(const ui::Rect& a, const ui::Rect& b) { return a.intersects(b); }

class TalkerLayoutTest : public ::testing::TestWithParam<size_t> {};

// No layout is set, so this also relies on gallery being the default.
TEST_P(TalkerLayoutTest, GalleryTilesFillTheViewWithoutOverlapping) {
  auto view = TalkerView::create();
  view->setTiles(tiles(GetParam()));
  const ui::Size size{390, 844};
  auto frames = view->tileFrames(size);
  ASSERT_EQ(frames.size(), GetParam());
  double area = 0;
  for (size_t i = 0; i < frames.size(); ++i) {
    EXPECT_GE(frames[i].minX(), 0);
    EXPECT_GE(frames[i].minY(), 0);
    EXPECT_LE(frames[i].maxX(), size.width + 1e-9);
    EXPECT_LE(frames[i].maxY(), size.height + 1e-9);
    // Comparing with earlier tiles only still covers each pair once, 36 pairs for nine tiles.
    for (size_t j = 0; j < i; ++j) EXPECT_FALSE(overlap(frames[i], frames[j])) << i << " and " << j;
    area += frames[i].width() * frames[i].height();
  }
  // Without this, tiny tiles would pass the checks above. For 390 by 844 the tiles together must
  // cover more than 164580 of 329160.
  EXPECT_GT(area, size.width * size.height * 0.5);
}

TEST_P(TalkerLayoutTest, LeaderLayoutShowsTheLeaderLargestAboveTheStrip) {
  auto view = TalkerView::create();
  view->setTiles(tiles(GetParam()));
  view->setLayout(TalkerView::Layout::leader);
  // The last tile is made leader, so its frame is expected at the back of the list, in tile order.
  // With one tile there is no strip and the loop below does nothing.
  view->setLeader("c" + std::to_string(GetParam() - 1));
  auto frames = view->tileFrames({390, 844});
  const ui::Rect lead = frames.back();
  for (size_t i = 0; i + 1 < frames.size(); ++i) {
    EXPECT_LT(frames[i].width() * frames[i].height(), lead.width() * lead.height());
    // y grows downwards, so a strip tile starts at or below the leader's bottom edge.
    EXPECT_GE(frames[i].minY(), lead.maxY());
    for (size_t j = 0; j < i; ++j) EXPECT_FALSE(overlap(frames[i], frames[j]));
  }
}

INSTANTIATE_TEST_SUITE_P(Counts, TalkerLayoutTest, ::testing::Values(1u, 2u, 3u, 5u, 9u),
                         [](const auto& info) { return std::to_string(info.param) + "tiles"; });

TEST(TalkerViewTest, ThePictureMovesWithTimeAndShowsWhoIsThere) {
  auto view = TalkerView::create();
  view->setFrame({0, 0, 120, 160});
  auto empty = pixels(*view, 0);
  view->setTiles(tiles(2));
  auto atZero = pixels(*view, 0);
  EXPECT_NE(atZero, empty);
  EXPECT_NE(pixels(*view, 1.0), atZero);
  // Drawing at 0 again after drawing at 1 must give the same bytes, so a draw may leave no state
  // behind that alters a later one.
  EXPECT_EQ(pixels(*view, 0), atZero) << "a frame depends on the time only";
}

class SimViewsTest : public SimFixture {};

TEST_F(SimViewsTest, TheRoomSwitchesTheTalkerViewLayoutAndFollowsTheRoster) {
  join("sim:group");
  auto view = std::dynamic_pointer_cast<TalkerView>(phone->talkerView);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->tiles().size(), 3u);
  phone->room->switchATView("leader");
  EXPECT_EQ(view->layout(), TalkerView::Layout::leader);
  // An unknown layout name is ignored and leaves the leader layout in place.
  phone->room->switchATView("sideways");
  EXPECT_EQ(view->layout(), TalkerView::Layout::leader);
  phone->room->switchATView("gallery");
  EXPECT_EQ(view->layout(), TalkerView::Layout::gallery);
  // runUntil takes a point on the clock, here 4.5, not a further duration.
  ui::MainQueue::main().runUntil(0.3 + 4.2);  // dara joins at 4 s
  EXPECT_EQ(view->tiles().size(), 4u);
  EXPECT_EQ(view->tiles().back().name, "Dara Okafor");
}

TEST_F(SimViewsTest, TheInstalledBackendMakesAPreviewThatFollowsTheCameraAndTheVideoMute) {
  // The factory yields a backend only while one is installed, so this comes before create; after
  // uninstall at the end, create returns null.
  install();
  auto rtc = KivRtcFactory::create();
  ASSERT_NE(rtc, nullptr);
  auto preview = std::dynamic_pointer_cast<LocalPreview>(KivPlayerView::initLocalView({0, 0, 110, 130}));
  ASSERT_NE(preview, nullptr);
  auto phoneHere = std::make_shared<RecordingPhone>();
  auto local = rtc->joinRoom("sim:group", phoneHere, json::object(), json::object(), std::nullopt);
  ASSERT_NE(local, nullptr);
  EXPECT_EQ(std::static_pointer_cast<KivStream>(lastConference()->localStream()), local);

  auto unattached = pixels(*preview, 0);
  local->attachRenderer(preview);
  // The pictures up to the second camera switch are all drawn at time 0, so a difference comes
  // from attaching or from the camera, not from animation.
  auto front = pixels(*preview, 0);
  EXPECT_NE(front, unattached);
  local->switchCamera();
  EXPECT_EQ(preview->camera(), LocalPreview::Camera::back);
  EXPECT_NE(pixels(*preview, 0), front);
  local->switchCamera();
  EXPECT_EQ(pixels(*preview, 0), front);

  ui::MainQueue::main().runFor(0.5);
  local->muteSelfVideo(true);
  // The mute must show on the preview at once, as the clock is not run in between.
  EXPECT_TRUE(preview->isVideoMuted());
  uninstall();
  EXPECT_EQ(KivRtcFactory::create(), nullptr);
}

}  // namespace
}  // namespace kiv::sim::testing
