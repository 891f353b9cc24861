// The pictures' way to the screen, without a server: the slot keeps only the latest picture and
// wakes the main thread once, the frame lends the decoded buffer to Cairo, the player view fills
// and crops and is drawn again only when its picture changes, and the time stamp survives a
// round trip through a picture.
#include <gtest/gtest.h>

#include <gst/gst.h>

#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "janus/FrameSlot.h"
#include "janus/FrameStamp.h"
#include "janus/FrameView.h"
#include "ui/core/MainQueue.h"
#include "ui/render/FrameRenderer.h"
#include "ui/render/Renderer.h"
#include "ui/testing/StateReset.h"

namespace kiv::janus::testing {
namespace {

// A BGRx picture of one colour, as the decoder's appsink hands it over.
GstSample* solidSample(int w, int h, std::uint8_t b, std::uint8_t g, std::uint8_t r) {
  // Rows are packed with no padding, so the stride is exactly w * 4. The tests that write into the
  // buffer afterwards index it as (y * width + x) * 4 and rely on that. The cast makes the whole
  // product a gsize rather than an int.
  GstBuffer* buffer = gst_buffer_new_allocate(nullptr, static_cast<gsize>(w) * h * 4, nullptr);
  GstMapInfo map;
  gst_buffer_map(buffer, &map, GST_MAP_WRITE);
  for (gsize i = 0; i < map.size; i += 4) {
    // Memory order is blue, green, red, filler. Read as one little-endian word, that gives
    // 0xRRGGBB in the low 24 bits.
    map.data[i] = b;
    map.data[i + 1] = g;
    map.data[i + 2] = r;
    map.data[i + 3] = 0xff;
  }
  gst_buffer_unmap(buffer, &map);
  GstCaps* caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGRx", "width", G_TYPE_INT, w, "height",
                                      G_TYPE_INT, h, "framerate", GST_TYPE_FRACTION, 15, 1, nullptr);
  GstSample* sample = gst_sample_new(buffer, caps, nullptr, nullptr);
  // The sample holds its own references to the buffer and the caps, so both local ones are dropped
  // here. The caller owns the returned sample and must unref it.
  gst_buffer_unref(buffer);
  gst_caps_unref(caps);
  return sample;
}

// The main queue is shared by the whole process, so it is reset on both sides of each test. A
// wake-up left over from another test would upset the pending count and could run a callback whose
// captured locals are gone.
class JanusFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gst_init(nullptr, nullptr);
    ui::testing::resetMainQueue();
  }
  void TearDown() override { ui::testing::resetMainQueue(); }
};

TEST_F(JanusFrameTest, ASlowMainThreadGetsOnlyTheLatestPictureAndNothingAfterStop) {
  std::vector<std::shared_ptr<VideoFrame>> got;
  auto slot = FrameSlot::create([&](std::shared_ptr<VideoFrame> f) { got.push_back(std::move(f)); });
  // Five pictures from a streaming thread while the main thread is busy elsewhere.
  std::thread([&] {
    // Blue runs 0, 50, 100, 150, 200, so the value read back later tells which of the five
    // pictures survived. The join comes before any drain, so all five are in the slot before the
    // main thread looks.
    for (int i = 0; i < 5; ++i) {
      GstSample* s = solidSample(8, 4, static_cast<std::uint8_t>(i * 50), 0, 0);
      slot->put(s);
      gst_sample_unref(s);
    }
  }).join();
  EXPECT_EQ(ui::MainQueue::main().pendingCount(), 1u) << "one wake-up, not one per picture";
  ui::MainQueue::main().drain();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0]->pixel(0, 0), 200u) << "the last picture (blue 200)";
  EXPECT_EQ(slot->framesIn(), 5u);
  // Five went in and one was delivered, so the four that were replaced count as dropped.
  EXPECT_EQ(slot->framesDropped(), 4u);

  GstSample* late = solidSample(8, 4, 1, 2, 3);
  // Two cases in one: this picture is still waiting when stop() comes, and the next one is put
  // into a slot already stopped. Neither may reach the callback.
  slot->put(late);
  slot->stop();
  slot->put(late);
  gst_sample_unref(late);
  ui::MainQueue::main().drain();
  EXPECT_EQ(got.size(), 1u) << "nothing after stop";
}

TEST_F(JanusFrameTest, AFrameLendsTheDecodedBufferAndRefusesWhatItCannotPaint) {
  GstSample* s = solidSample(6, 3, 10, 20, 30);
  auto frame = VideoFrame::fromSample(s);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->width(), 6);
  EXPECT_EQ(frame->height(), 3);
  // (5, 2) is the last pixel of the 6x3 picture. Red 30, green 20 and blue 10 are 0x1e, 0x14 and
  // 0x0a.
  EXPECT_EQ(frame->pixel(5, 2), 0x1e140au);
  // x = 6 is one past the row. With packed rows an unchecked offset would land on pixel (0, 1) and
  // give the picture's colour instead of 0.
  EXPECT_EQ(frame->pixel(6, 0), 0u) << "outside the picture";
  // The surface is the buffer's own memory, not a copy.
  GstMapInfo map;
  gst_buffer_map(gst_sample_get_buffer(s), &map, GST_MAP_READ);
  EXPECT_EQ(cairo_image_surface_get_data(frame->surface()), map.data);
  gst_buffer_unmap(gst_sample_get_buffer(s), &map);
  gst_sample_unref(s);

  GstBuffer* buffer = gst_buffer_new_allocate(nullptr, 16, nullptr);
  GstCaps* i420 = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "I420", "width", G_TYPE_INT, 4, "height",
                                      G_TYPE_INT, 4, nullptr);
  GstSample* wrong = gst_sample_new(buffer, i420, nullptr, nullptr);
  EXPECT_FALSE(VideoFrame::fromSample(wrong)) << "not BGRx";
  EXPECT_FALSE(VideoFrame::fromSample(nullptr));
  gst_sample_unref(wrong);
  gst_buffer_unref(buffer);
  gst_caps_unref(i420);
}

TEST_F(JanusFrameTest, ThePlayerViewFillsItsBoundsAndCropsTheOverflow) {
  // A 2:1 picture, left half red and right half blue, in a square view: filled to the height,
  // the middle shows both halves and the outer quarters are cropped.
  GstSample* s = solidSample(40, 20, 0, 0, 255);
  GstBuffer* buffer = gst_sample_get_buffer(s);
  GstMapInfo map;
  gst_buffer_map(buffer, &map, GST_MAP_WRITE);
  for (int y = 0; y < 20; ++y)
    for (int x = 20; x < 40; ++x) {
      guint8* p = map.data + (y * 40 + x) * 4;
      // Only the three colour bytes change; the filler byte keeps the 0xff from solidSample.
      p[0] = 255, p[1] = 0, p[2] = 0;
    }
  gst_buffer_unmap(buffer, &map);
  auto view = FrameView::create();
  view->setFrame(ui::Rect(0, 0, 100, 100));
  view->show(VideoFrame::fromSample(s));
  // The view draws after this reference is gone, so the frame has to keep the pixels alive by
  // itself.
  gst_sample_unref(s);
  auto drawn = ui::render::renderToSurface(*view, {.scale = 1});
  // Filling 100x100 from 40x20 scales by 5 to 200x100, which cuts 50 off each side. View x = 10
  // therefore shows picture column (10 + 50) / 5 = 12, in the red half, and x = 90 shows column
  // 28, in the blue half.
  auto red = drawn.colorAt(10, 50), blue = drawn.colorAt(90, 50), top = drawn.colorAt(10, 2);
  EXPECT_GT(red.r, 0.9);
  EXPECT_LT(red.b, 0.1);
  EXPECT_GT(blue.b, 0.9);
  EXPECT_LT(blue.r, 0.1);
  EXPECT_GT(top.r, 0.9) << "filled to the top: no bars";
  EXPECT_EQ(view->framesShown(), 1u);
  view->clear();
  view->setName("Bo Li");
  auto placeholder = ui::render::renderToSurface(*view, {.scale = 1});
  // The same point was above 0.9 red while the picture was showing.
  EXPECT_LT(placeholder.colorAt(10, 50).r, 0.5) << "the initials on the plain tile once the picture is gone";
}

TEST_F(JanusFrameTest, ThePlayerViewsVersionChangesWithANewPictureAndNotWithTime) {
  auto view = FrameView::create();
  view->setFrame(ui::Rect(0, 0, 64, 36));
  view->setName("Bo Li");
  auto slot = FrameSlot::create([&](std::shared_ptr<VideoFrame> f) { view->show(std::move(f)); });
  auto put = [&](std::uint8_t blue) {
    GstSample* s = solidSample(16, 9, blue, 0, 0);
    slot->put(s);
    gst_sample_unref(s);
    // Draining here runs the slot's callback on this thread, so the view already has the picture
    // when put() returns.
    ui::MainQueue::main().drain();
  };
  const auto initials = view->contentVersion(0);
  ASSERT_TRUE(initials.has_value()) << "a player view says when its pixels change";
  EXPECT_EQ(view->contentVersion(7.5), initials) << "time alone changes nothing";

  put(200);
  ASSERT_TRUE(view->picture());
  const auto first = view->contentVersion(8);
  EXPECT_NE(first, initials) << "the first picture";
  ui::MainQueue::main().drain();
  EXPECT_EQ(view->contentVersion(9), first) << "no new picture in the slot";
  // The very same frame object is passed back in, unlike the next put(), which brings equal
  // colours in a new one.
  view->show(view->picture());
  EXPECT_EQ(view->contentVersion(9), first) << "the same picture shown again";
  put(200);
  const auto second = view->contentVersion(9);
  EXPECT_NE(second, first) << "a new picture, even of the same colours";
  // The repeated show() counts too: first picture, same picture again, second picture. The counter
  // therefore can't stand in for the content version.
  EXPECT_EQ(view->framesShown(), 3u);

  // What else the tile's pixels depend on: each change gives a new version.
  const std::vector<std::pair<std::string, std::function<void()>>> changes = {
      {"caption on", [&] { view->setCaption(true); }},
      {"muted mark", [&] { view->setAudioMuted(true); }},
      {"talking frame", [&] { view->setSpeaking(true); }},
      {"name", [&] { view->setName("Bo Lin"); }},
      {"size", [&] { view->setFrame(ui::Rect(0, 0, 64, 48)); }},
      {"camera off", [&] { view->clear(); }},
      {"camera on", [&] { put(10); }},
  };
  auto before = view->contentVersion(10);
  // Each version is compared with the one just before it, at the same time value, so only the
  // change itself can account for a difference. The order matters: "camera off" needs a picture to
  // clear, and "camera on" follows it.
  for (const auto& [what, change] : changes) {
    change();
    const auto after = view->contentVersion(10);
    EXPECT_NE(after, before) << what;
    before = after;
  }
  slot->stop();
}

TEST_F(JanusFrameTest, AKeptFrameDrawsThePlayerViewAgainOnlyForANewPicture) {
  auto root = ui::View::create();
  root->setFrame(ui::Rect(0, 0, 120, 90));
  root->setBackgroundColor(ui::Color::white());
  auto view = FrameView::create();
  view->setFrame(ui::Rect(10, 10, 64, 36));
  view->setName("Bo Li");
  view->setCaption(true);
  root->addSubview(view);
  auto slot = FrameSlot::create([&](std::shared_ptr<VideoFrame> f) { view->show(std::move(f)); });
  ui::render::FrameRenderer renderer;
  const ui::render::RenderOptions options{.scale = 2};
  // The first render has nothing kept to compare with. Doing it before the loop lets the damage
  // counts below measure changes only.
  renderer.render(*root, options);
  for (std::uint8_t blue : {60, 120, 180}) {
    SCOPED_TRACE(static_cast<int>(blue));
    // Lets a display frame's worth of time pass with no picture put, so any damage in the next
    // render would come from time alone.
    ui::MainQueue::main().runFor(1.0 / 30);
    renderer.render(*root, options);
    EXPECT_EQ(renderer.lastFrame().damagedPixels, 0) << "display frames without a new picture";
    GstSample* s = solidSample(32, 18, blue, 0, 0);
    slot->put(s);
    gst_sample_unref(s);
    ui::MainQueue::main().drain();
    const auto& kept = renderer.render(*root, options);
    EXPECT_GT(renderer.lastFrame().damagedPixels, 0);
    // The view is 64x36 at scale 2, so its tile is 128x72 pixels out of 240x180. More damage than
    // that would mean something outside the tile was repainted.
    EXPECT_LE(renderer.lastFrame().damagedPixels, 128 * 72);
    const auto whole = ui::render::renderToSurface(*root, options);
    ASSERT_EQ(kept.width(), whole.width());
    ASSERT_EQ(kept.height(), whole.height());
    int differing = 0;
    // The whole image is compared, not just the tile, so stale pixels anywhere in the kept image
    // are caught.
    for (int y = 0; y < whole.height(); ++y)
      for (int x = 0; x < whole.width(); ++x) differing += kept.pixel(x, y) != whole.pixel(x, y);
    EXPECT_EQ(differing, 0) << "the kept image is what a whole redraw draws";
    // Coordinates here are in output pixels: (120, 84) is point (60, 42) of the root, inside the
    // view that spans (10, 10) to (74, 46).
    EXPECT_NEAR(kept.colorAt(120, 84).b, blue / 255.0, 0.01) << "the new picture, below the caption";
  }
  slot->stop();
}

TEST_F(JanusFrameTest, AStampReadsBackFromThePictureItWasDrawnInto) {
  // Zero has to read back as a value, distinct from having no stamp. 0x80000001 sets just the two
  // end bits, and 0xdeadbeef isn't symmetrical, so a reversed bit order would show.
  for (std::uint32_t value : {0u, 1u, 0x80000001u, 0xdeadbeefu, 0xffffffffu}) {
    GstSample* s = solidSample(320, 180, 40, 40, 40);
    GstBuffer* buffer = gst_sample_get_buffer(s);
    GstMapInfo map;
    gst_buffer_map(buffer, &map, GST_MAP_WRITE);
    // Cairo draws straight into the mapped buffer. RGB24 is a native-endian 32-bit word, which
    // matches BGRx on a little-endian machine.
    cairo_surface_t* surface = cairo_image_surface_create_for_data(map.data, CAIRO_FORMAT_RGB24, 320, 180, 320 * 4);
    cairo_t* cr = cairo_create(surface);
    drawStamp(cr, 320, value);
    // The context and the surface go before the unmap because they point into the mapped memory.
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    gst_buffer_unmap(buffer, &map);
    auto frame = VideoFrame::fromSample(s);
    gst_sample_unref(s);
    ASSERT_TRUE(frame);
    auto read = readStamp(*frame);
    ASSERT_TRUE(read.has_value()) << value;
    EXPECT_EQ(*read, value);
  }
  // The same grey background as the stamped pictures, so only the missing stamp makes the
  // difference.
  GstSample* plain = solidSample(320, 180, 40, 40, 40);
  auto frame = VideoFrame::fromSample(plain);
  gst_sample_unref(plain);
  EXPECT_FALSE(readStamp(*frame).has_value()) << "a picture without a stamp";
}

}  // namespace
}  // namespace kiv::janus::testing
