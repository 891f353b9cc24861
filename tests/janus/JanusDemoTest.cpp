// `kiv-demo --backend janus` on the fixture's server: the program (started here by its pid, killed
// after a minute) enters the server's namespace itself, starts its peers (kiv-janus-party) and
// plays the lecture. It must end cleanly and write the frames and the storyboard, and the frames
// must show the peers' rows as they arrive and leave.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cairo.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> pixels;
};

Picture load(const std::string& path) {
  Picture p;
  cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
    p.width = cairo_image_surface_get_width(s);
    p.height = cairo_image_surface_get_height(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    p.pixels.assign(data, data + cairo_image_surface_get_stride(s) * p.height);
  }
  cairo_surface_destroy(s);
  return p;
}

// The "rows" note written after each frame, by frame number.
std::vector<std::string> rowsByFrame(const std::string& log) {
  std::vector<std::string> out;
  std::istringstream in(log);
  std::string line;
  while (std::getline(in, line))
    if (auto at = line.find("  note  rows "); at != std::string::npos) out.push_back(line.substr(at + 13));
  return out;
}

TEST(JanusDemoTest, TheLectureIsPlayedWithPeersInOtherProcessesAndWrittenOut) {
  std::ifstream state(KIV_JANUS_STATE_FILE);
  ASSERT_TRUE(state.good()) << "the server's state file " << KIV_JANUS_STATE_FILE << " is missing (did the fixture start?)";
  char pattern[] = "/tmp/kiv-janus-demo-test-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string out = pattern;

  // GLib's first quark block is matched by the leak suppressions only on a full unwind.
  setenv("ASAN_OPTIONS", "fast_unwind_on_malloc=0", 1);
  const char* argv[] = {KIV_DEMO, "--backend", "janus", "--server", KIV_JANUS_STATE_FILE, "--out", out.c_str(), "--scale", "1", nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string output = out + "/stdout.txt";
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = -1;
  ASSERT_EQ(posix_spawn(&pid, KIV_DEMO, &actions, nullptr, const_cast<char* const*>(argv), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  bool ended = false;
  while (std::chrono::steady_clock::now() < end) {
    if (waitpid(pid, &status, WNOHANG) == pid) {
      ended = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  ASSERT_TRUE(ended) << "kiv-demo did not end within a minute";
  std::ifstream said(output);
  const std::string summary((std::istreambuf_iterator<char>(said)), std::istreambuf_iterator<char>());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << summary;
  EXPECT_THAT(summary, ::testing::HasSubstr("10 frames written"));
  EXPECT_THAT(summary, ::testing::HasSubstr("host told of 1 disconnect"));

  // The storyboard and every frame are whole pictures; the peers' arrival changed the screen.
  const Picture board = load(out + "/storyboard.png");
  EXPECT_GT(board.width, 1000);
  std::vector<Picture> frames;
  for (int i = 1; i <= 10; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/frames/frame-%03d.png", i);
    frames.push_back(load(out + name));
    EXPECT_EQ(frames.back().width, 390) << name;
    EXPECT_EQ(frames.back().height, 844) << name;
  }
  EXPECT_NE(frames[0].pixels, frames[1].pixels) << "the peers' tiles appear";
  EXPECT_NE(frames[1].pixels, frames[2].pixels) << "the participant list opens";

  // What the call view listed at each frame: the peers once they arrived, without Dee at the end.
  std::ifstream logFile(out + "/sdk-log.txt");
  const std::string log((std::istreambuf_iterator<char>(logFile)), std::istreambuf_iterator<char>());
  const auto rows = rowsByFrame(log);
  ASSERT_EQ(rows.size(), 10u) << log;
  EXPECT_THAT(rows[0], ::testing::Not(::testing::HasSubstr("Bo Li")));
  for (const char* peer : {"Bo Li", "Cy Lee", "Dee Park"}) EXPECT_THAT(rows[1], ::testing::HasSubstr(peer));
  EXPECT_THAT(rows[8], ::testing::HasSubstr("Bo Li"));
  EXPECT_THAT(rows[8], ::testing::Not(::testing::HasSubstr("Dee Park")));
  // The message, the raised hand and the departure came from the peers through the server.
  EXPECT_THAT(log, ::testing::HasSubstr("Hello from Bo's own process"));
  EXPECT_THAT(log, ::testing::HasSubstr("their cameras live")) << "the second frame waited for the peers' video";
  EXPECT_THAT(log, ::testing::HasSubstr("didFloorRequestReceived"));
  EXPECT_THAT(log, ::testing::HasSubstr("roomUserDidDisconnected"));
  fs::remove_all(out);
}

}  // namespace
