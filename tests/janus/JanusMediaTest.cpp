// Live media between phones of one process on the real server: each publishes the synthetic
// camera and tone and receives the others; mutes stop the tracks; the moderator's mute silences
// a track at the server; the received audio drives the active talkers.
#include <gtest/gtest.h>

#include "janus/AudioMeter.h"
#include "janus/Call.h"
#include "janus/FrameStamp.h"
#include "janus/FrameView.h"
#include "janus/RemoteView.h"
#include "tests/janus/JanusTestSupport.h"

namespace kiv::janus::testing {
namespace {

class JanusMediaTest : public JanusFixture {};

std::uint64_t framesFrom(const std::shared_ptr<Phone>& at, const std::shared_ptr<Phone>& from) {
  return at->call()->framesFrom(from->id());
}

TEST_F(JanusMediaTest, PhonesSeeAndHearEachOtherAndMutesStopTheTracks) {
  const std::string room = freshRoom("media");
  auto ada = connected(issue(room, "Ada", "moderator"));
  auto bo = connected(issue(room, "Bo", "participant"));

  // Pictures flow both ways, and audio with them.
  ASSERT_TRUE(runUntil([&] { return framesFrom(ada, bo) >= 15 && framesFrom(bo, ada) >= 15; }, 8))
      << framesFrom(ada, bo) << " and " << framesFrom(bo, ada);
  auto heard = ada->call()->audioFrom(bo->id());
  ASSERT_TRUE(heard);
  ASSERT_TRUE(runUntil([&] { return heard->buffers() > 10; }, 3));
  EXPECT_GT(heard->level(), 0.05);

  // The tile of Bo in Ada's talker view shows Bo's picture, stamped with a recent time.
  auto tile = ada->call()->talkerView()->viewOf(bo->id());
  ASSERT_TRUE(tile);
  ASSERT_TRUE(tile->picture());
  auto stamp = readStamp(*tile->picture());
  ASSERT_TRUE(stamp.has_value());
  const std::int64_t age = static_cast<std::int32_t>(stampClock() - *stamp);
  EXPECT_GE(age, 0);
  EXPECT_LT(age, 1000);

  // The received audio makes Bo an active talker for Ada.
  ASSERT_TRUE(runUntil([&] { return !ada->call()->activeTalkers().empty(); }, 3));
  EXPECT_EQ(ada->call()->activeTalkers()[0], bo->id());
  ASSERT_GE(ada->talkerLists.size(), 1u);
  EXPECT_EQ(ada->talkerLists.back()[0]["clientId"], bo->id());
  EXPECT_TRUE(tile->isSpeaking()) << "the talker's tile is marked";

  // Bo's camera off: Ada's pictures of Bo stop within a second; on again, they come back.
  bo->stream->muteSelfVideo(true);
  runFor(1.0);
  const auto stopped = framesFrom(ada, bo);
  runFor(1.0);
  EXPECT_LE(framesFrom(ada, bo), stopped + 1);
  EXPECT_TRUE(runUntil([&] { return ada->count("streamDidRemoteStreamVideoMute") == 1; }, 2));
  EXPECT_FALSE(tile->picture()) << "the tile shows the initials while the camera is off";
  bo->stream->muteSelfVideo(false);
  EXPECT_TRUE(runUntil([&] { return framesFrom(ada, bo) >= stopped + 10; }, 3));

  // Bo's microphone off: the audio stops arriving and Bo stops being a talker.
  bo->stream->muteSelfAudio(true);
  runFor(0.6);
  const auto buffers = heard->buffers();
  runFor(1.0);
  EXPECT_LE(heard->buffers(), buffers + 3);
  EXPECT_TRUE(runUntil([&] { return ada->call()->activeTalkers().empty(); }, 2));
  EXPECT_FALSE(tile->isSpeaking());
  EXPECT_TRUE(ada->talkerLists.back().empty());
  bo->stream->muteSelfAudio(false);
  EXPECT_TRUE(runUntil([&] { return heard->buffers() > buffers + 20; }, 3));

  // The moderator's mute: the server stops forwarding Bo's audio, whatever Bo's client does.
  ada->room->hardMuteUserAudio(bo->id());
  runFor(1.0);
  const auto moderated = heard->buffers();
  runFor(1.0);
  EXPECT_LE(heard->buffers(), moderated + 3);
  ada->room->hardUnmuteUserAudio(bo->id());
  EXPECT_TRUE(runUntil([&] { return heard->buffers() > moderated + 20; }, 3));
}

TEST_F(JanusMediaTest, TheLocalPreviewShowsTheOwnCameraAndSwitchCameraChangesIt) {
  const std::string room = freshRoom("preview");
  auto preview = FrameView::create();
  auto ada = connected(issue(room, "Ada", "moderator"));
  ada->stream->attachRenderer(preview);
  ASSERT_TRUE(runUntil([&] { return preview->framesShown() >= 5; }, 5));
  auto colourAt = [&](double fx, double fy) {
    auto p = preview->picture();
    return p->pixel(static_cast<int>(p->width() * fx), static_cast<int>(p->height() * fy));
  };
  // The synthetic front camera is a ball on black: its left edge is dark. The other
  // one is colour bars: bright there.
  EXPECT_EQ(colourAt(0.02, 0.3) & 0xe0e0e0, 0u);
  ada->stream->switchCamera();
  ASSERT_TRUE(runUntil([&] { return (colourAt(0.02, 0.3) & 0xe0e0e0) != 0; }, 3));
  ada->stream->switchCamera();
  ASSERT_TRUE(runUntil([&] { return (colourAt(0.02, 0.3) & 0xe0e0e0) == 0; }, 3));
}

// A host's own camera: a GStreamer description, or a frame callback that draws each picture.
TEST_F(JanusMediaTest, AHostsOwnCameraIsWhatTheOthersSee) {
  struct Case {
    const char* what;
    std::function<void(MediaSource&)> setUp;
    std::uint32_t colour;  // BGRx of the picture's centre, top bits only
  };
  const std::vector<Case> cases = {
      {"description", [](MediaSource& s) { s.video = "videotestsrc is-live=true pattern=red"; }, 0xe00000},
      {"frame callback",
       [](MediaSource& s) {
         s.drawVideo = [](cairo_t* cr, int w, int h, std::uint64_t) {
           cairo_set_source_rgb(cr, 0, 1, 0);
           cairo_rectangle(cr, 0, 0, w, h);
           cairo_fill(cr);
         };
       },
       0x00e000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string room = freshRoom("host");
    JanusOptions own;
    c.setUp(own.media);
    auto ada = connected(issue(room, "Ada", "moderator"), own);
    auto bo = connected(issue(room, "Bo", "participant"));
    ASSERT_TRUE(runUntil([&] { return framesFrom(bo, ada) >= 5; }, 8));
    auto tile = bo->call()->talkerView()->viewOf(ada->id());
    ASSERT_TRUE(tile && tile->picture());
    const auto& p = *tile->picture();
    EXPECT_EQ(p.pixel(p.width() / 2, p.height() / 2) & 0xe0e0e0, c.colour);
    EXPECT_FALSE(readStamp(p).has_value()) << "nothing drawn over a host's camera";
    ada->room->disconnect();
    bo->room->disconnect();
    runFor(0.3);
  }
}

}  // namespace
}  // namespace kiv::janus::testing
