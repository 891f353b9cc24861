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
#include <mutex>
#include <thread>

#include "tests/janus/JanusTestSupport.h"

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
  // The first line since `from` that starts with `prefix`, within `seconds`.
  std::optional<std::string> await(const std::string& prefix, double seconds = 10) {
    std::unique_lock lock(m_);
    std::optional<std::string> found;
    cv_.wait_for(lock, std::chrono::duration<double>(seconds), [&] {
      for (const auto& l : lines_)
        if (l.rfind(prefix, 0) == 0) return (found = l).has_value();
      return false;
    });
    return found;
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

TEST(JanusMultiProcessTest, AModeratorAndTwoParticipantsInThreeProcessesHoldOneCall) {
  Server::shared();
  PrivateServer server;
  ASSERT_TRUE(server.start());
  const std::string room = freshRoom("multi");
  Party ada("ada", issue(room, "Ada", "moderator", "lecture", 600, server.url()));
  auto connectedLine = ada.await("connected ", 20);
  ASSERT_TRUE(connectedLine);
  ada.id = connectedLine->substr(10);
  Party bo("bo", issue(room, "Bo", "participant", "group", 600, server.url()));
  Party cy("cy", issue(room, "Cy", "participant", "group", 600, server.url()));
  for (Party* p : {&bo, &cy}) {
    auto line = p->await("connected ", 20);
    ASSERT_TRUE(line);
    p->id = line->substr(10);
  }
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

}  // namespace
}  // namespace kiv::janus::testing
