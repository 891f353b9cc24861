// Three processes, each a headless phone hosting the kit's call view on the Janus backend
// (kiv-janus-party, apps/demo), hold one call on a server of this test: rows, group and private chat, a
// moderator's mute, the floor, recording, a drop, and the server killed at the end. Each process
// ends its call with the disconnect and exits 0 (under ASan, leaks fail the exit).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <fstream>
#include <map>
#include <set>
#include <mutex>
#include <sstream>
#include <thread>

#include "janus/FrameView.h"
#include "tests/janus/JanusTestSupport.h"
#include "ui/render/Renderer.h"

namespace kiv::janus::testing {
namespace {

class Party {
 public:
  Party(const std::string& name, const std::string& token) : name_(name) {
    tokenFile_ = "/tmp/kiv-janus-party-" + std::to_string(getpid()) + "-" + name;
    std::ofstream(tokenFile_) << token << "\n";
    int in[2], out[2];
    EXPECT_EQ(pipe2(in, O_CLOEXEC), 0);
    EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    const char* argv[] = {KIV_JANUS_PARTY, tokenFile_.c_str(), nullptr};
    EXPECT_EQ(posix_spawn(&pid_, KIV_JANUS_PARTY, &actions, nullptr, const_cast<char* const*>(argv), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    toChild_ = in[1];
    fromChild_ = out[0];
    reader_ = std::thread([this] {
      std::string buffer;
      char chunk[4096];
      ssize_t n;
      while ((n = read(fromChild_, chunk, sizeof chunk)) > 0) {
        buffer.append(chunk, static_cast<size_t>(n));
        size_t nl;
        while ((nl = buffer.find('\n')) != std::string::npos) {
          std::lock_guard lock(m_);
          lines_.push_back(buffer.substr(0, nl));
          buffer.erase(0, nl + 1);
          cv_.notify_all();
        }
      }
    });
  }
  ~Party() {
    if (toChild_ >= 0) close(toChild_);
    if (pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (reader_.joinable()) reader_.join();
    close(fromChild_);
    unlink(tokenFile_.c_str());
  }
  void send(const std::string& line) {
    std::string text = line + "\n";
    EXPECT_EQ(write(toChild_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  // The first line from line number `from` on that starts with `prefix`, within `seconds`.
  std::optional<std::string> await(const std::string& prefix, double seconds = 10, size_t from = 0) {
    std::unique_lock lock(m_);
    std::optional<std::string> found;
    cv_.wait_for(lock, std::chrono::duration<double>(seconds), [&] {
      for (size_t i = from; i < lines_.size(); ++i)
        if (lines_[i].rfind(prefix, 0) == 0) return (found = lines_[i]).has_value();
      return false;
    });
    return found;
  }
  // The number of lines so far (for await's `from`).
  size_t mark() {
    std::lock_guard lock(m_);
    return lines_.size();
  }
  // Sends a command and waits for its answer line.
  std::optional<std::string> ask(const std::string& command, const std::string& prefix, double seconds = 10) {
    const size_t from = mark();
    send(command);
    return await(prefix, seconds, from);
  }
  // Pictures this phone received from each other phone, by id.
  std::map<std::string, long> frames() {
    std::map<std::string, long> out;
    auto line = ask("frames", "frames");
    if (!line) return out;
    std::istringstream in(line->substr(6));
    std::string item;
    while (in >> item)
      if (auto eq = item.find('='); eq != std::string::npos) out[item.substr(0, eq)] = std::stol(item.substr(eq + 1));
    return out;
  }
  bool saw(const std::string& prefix) {
    std::lock_guard lock(m_);
    for (const auto& l : lines_)
      if (l.rfind(prefix, 0) == 0) return true;
    return false;
  }
  // The exit status, waiting at most `seconds`; -1 when it did not exit.
  int exitStatus(double seconds = 10) {
    close(toChild_);
    toChild_ = -1;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      usleep(20000);
    }
    return -1;
  }
  std::string id;

 private:
  std::string name_, tokenFile_;
  pid_t pid_ = -1;
  int toChild_ = -1, fromChild_ = -1;
  std::thread reader_;
  std::mutex m_;
  std::condition_variable cv_;
  std::vector<std::string> lines_;
};

// Ada (a moderator, who opens the room in `adaMode`), then Bo and Cy, each a process of its own.
struct ThreeParties {
  std::unique_ptr<Party> ada, bo, cy;
  // False (and a test failure) when one of them did not connect.
  bool join(const std::string& room, const std::string& adaMode, const std::string& url) {
    auto connect = [](Party& p) {
      auto line = p.await("connected ", 20);
      EXPECT_TRUE(line) << "a phone connects";
      if (line) p.id = line->substr(10);
      return line.has_value();
    };
    ada = std::make_unique<Party>("ada", issue(room, "Ada", "moderator", adaMode, 600, url));
    if (!connect(*ada)) return false;
    bo = std::make_unique<Party>("bo", issue(room, "Bo", "participant", "group", 600, url));
    cy = std::make_unique<Party>("cy", issue(room, "Cy", "participant", "group", 600, url));
    return connect(*bo) && connect(*cy);
  }
};

TEST(JanusMultiProcessTest, AModeratorAndTwoParticipantsInThreeProcessesHoldOneCall) {
  Server::shared();
  PrivateServer server;
  ASSERT_TRUE(server.start());
  ThreeParties three;
  ASSERT_TRUE(three.join(freshRoom("multi"), "lecture", server.url()));
  Party &ada = *three.ada, &bo = *three.bo, &cy = *three.cy;
  for (Party* p : {&ada, &bo, &cy}) ASSERT_TRUE(p->await("rows 3", 15)) << "every phone shows three rows";

  ada.send("chat hello everyone");
  ASSERT_TRUE(bo.await("message " + ada.id + " 1 hello everyone"));
  ASSERT_TRUE(cy.await("message " + ada.id + " 1 hello everyone"));
  bo.send("whisper " + cy.id + " just for you");
  ASSERT_TRUE(cy.await("message " + bo.id + " 0 just for you"));

  ada.send("muteAudio " + bo.id);
  ASSERT_TRUE(bo.await("audio Audio Off"));

  cy.send("raise");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ada.send("grant " + cy.id);
  ASSERT_TRUE(cy.await("granted"));

  ada.send("record");
  for (Party* p : {&ada, &bo, &cy}) ASSERT_TRUE(p->await("record on"));

  ada.send("drop " + bo.id);
  ASSERT_TRUE(bo.await("disconnected drop"));
  EXPECT_EQ(bo.exitStatus(), 0);
  ASSERT_TRUE(ada.await("rows 2"));
  ASSERT_TRUE(cy.await("rows 2"));
  EXPECT_FALSE(ada.saw("message " + bo.id + " 0")) << "the private message reached only its recipient";

  server.kill(SIGKILL);
  for (Party* p : {&ada, &cy}) {
    ASSERT_TRUE(p->await("disconnected connection", 15));
    EXPECT_EQ(p->exitStatus(), 0);
  }
}

double luminance(const ui::Color& c) { return 0.3 * c.r + 0.6 * c.g + 0.1 * c.b; }

// How much of `name`, as a tile's caption draws it, is bright in the caption of the tile at `tile`
// of `screen`: the share of the reference's text pixels that are text-bright there too.
double captionMatch(const ui::render::Surface& screen, const ui::Rect& tile, const std::string& name) {
  auto reference = FrameView::create();
  reference->setName(name);
  reference->setCaption(true);
  reference->setFrame(ui::Rect(0, 0, tile.width(), tile.height()));
  auto drawn = ui::render::renderToSurface(*reference, {.scale = 1});
  int text = 0, matched = 0;
  for (int y = 0; y < std::min(drawn.height(), 40); ++y)
    for (int x = 0; x < drawn.width(); ++x) {
      if (luminance(drawn.colorAt(x, y)) < 0.8) continue;
      ++text;
      if (luminance(screen.colorAt(static_cast<int>(tile.x()) + x, static_cast<int>(tile.y()) + y)) > 0.6) ++matched;
    }
  return text ? static_cast<double>(matched) / text : 0;
}

// Live media between the three processes: each receives every other's pictures soon after
// joining, its call screen shows them in the talker view under their names, and a camera
// turned off stops its pictures within a second (and they come back when it is on again).
TEST(JanusMultiProcessTest, ThreeProcessesSeeEachOthersVideoOnTheirCallScreens) {
  Server::shared();
  PrivateServer server;
  ASSERT_TRUE(server.start());
  ThreeParties three;
  ASSERT_TRUE(three.join(freshRoom("media"), "group", server.url()));
  Party &ada = *three.ada, &bo = *three.bo, &cy = *three.cy;
  std::vector<Party*> all{&ada, &bo, &cy};
  const auto joined = std::chrono::steady_clock::now();

  // Within 5 s of the last join, each has at least 15 pictures from each of the others.
  auto everyoneHas = [&](long n) {
    for (Party* p : all) {
      auto f = p->frames();
      for (Party* q : all)
        if (q != p && f[q->id] < n) return false;
    }
    return true;
  };
  bool enough = false;
  while (!enough && std::chrono::steady_clock::now() - joined < std::chrono::seconds(5)) {
    enough = everyoneHas(15);
    if (!enough) std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  EXPECT_TRUE(enough) << "15 pictures from each other phone within 5 s";

  // Ada's call screen shows Bo and Cy in the talker view: their pictures under their names.
  const std::string png = "/tmp/kiv-janus-media-" + std::to_string(getpid()) + "-ada.png";
  const size_t from = ada.mark();
  ada.send("png " + png);
  ASSERT_TRUE(ada.await("png ", 10, from));
  auto screen = ui::render::readPng(png);
  ASSERT_TRUE(screen.valid());
  for (auto [who, other] : {std::pair{&bo, "Cy"}, std::pair{&cy, "Bo"}}) {
    auto line = ada.await("tile " + who->id + " ", 1, from);
    ASSERT_TRUE(line) << "a tile for each other phone";
    std::istringstream in(line->substr(6 + who->id.size()));
    double x, y, w, h;
    in >> x >> y >> w >> h;
    const ui::Rect tile(x, y, w, h);
    ASSERT_GT(w, 40);
    ASSERT_GT(h, 40);
    const std::string name = who == &bo ? "Bo" : "Cy";
    const double right = captionMatch(screen, tile, name), wrong = captionMatch(screen, tile, other);
    EXPECT_GT(right, 0.9) << name << "'s name under its tile";
    EXPECT_LT(wrong, right - 0.15) << "the check tells the names apart";
      // A picture, not the initials on a plain tile: many colours below the caption.
    std::set<std::uint32_t> colours;
    for (int yy = static_cast<int>(y + 40); yy < static_cast<int>(y + h); yy += 2)
      for (int xx = static_cast<int>(x); xx < static_cast<int>(x + w); xx += 2)
        colours.insert(screen.pixel(xx, yy) & 0xf0f0f0);
    EXPECT_GT(colours.size(), 8u) << name << "'s tile shows a picture";
  }
  if (!::testing::Test::HasFailure()) unlink(png.c_str());  // kept for a look when it failed

  // Cy's camera off: within a second no more pictures of Cy arrive; on again, they do.
  cy.send("video off");
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const long adaSaw = ada.frames()[cy.id], boSaw = bo.frames()[cy.id];
  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_LE(ada.frames()[cy.id], adaSaw + 1);
  EXPECT_LE(bo.frames()[cy.id], boSaw + 1);
  cy.send("video on");
  std::this_thread::sleep_for(std::chrono::seconds(2));
  EXPECT_GE(ada.frames()[cy.id], adaSaw + 10);
  EXPECT_GE(bo.frames()[cy.id], boSaw + 10);

  // The server stopped mid-stream ends every call cleanly.
  server.kill(SIGKILL);
  for (Party* p : all) {
    ASSERT_TRUE(p->await("disconnected connection", 15));
    EXPECT_EQ(p->exitStatus(), 0);
  }
}

}  // namespace
}  // namespace kiv::janus::testing
