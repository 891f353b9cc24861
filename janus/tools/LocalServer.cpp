/*
 * Reads a server's settings from a state file of KEY=value lines, moves the calling thread into
 * that server's network namespace and signs room tokens with its secret. open() fills values_ and
 * secret_, which get() and issue() read later, so it has to succeed before a token is issued.
 * Without a state file, the harness first starts a server in a fresh temporary folder, and a
 * non-empty ownDir_ marks that server as this object's to stop.
 */
#include "janus/tools/LocalServer.h"

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "janus/Token.h"

extern char** environ;

namespace kiv::janus {
namespace {

// Runs a program to its end, its standard output discarded; its exit status, or -1.
int runQuietly(const std::vector<std::string>& args) {
  // The entries point into the strings of args, which outlive the spawn; the null pointer ends the
  // list.
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  // A signal can interrupt the wait, so it is repeated until the child is reaped and status is
  // filled in.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child killed by a signal has no exit status and gives -1, as a failed spawn does.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

LocalServer::~LocalServer() {
  // The harness's stop kills every process left in the server's namespace: leave it first.
  if (home_ >= 0) {
    if (setns(home_, CLONE_NEWNET) != 0) std::fprintf(stderr, "janus: cannot leave the server's network namespace\n");
    close(home_);
  }
  // ownDir_ is set before the harness runs, so a failed start is cleaned up too; a server from a
  // given state file keeps running.
  if (!ownDir_.empty()) {
    runQuietly({harness_, "stop", ownDir_});
    std::error_code ignored;
    std::filesystem::remove_all(ownDir_, ignored);
  }
}

std::optional<std::string> LocalServer::open(const std::string& stateFile, const std::string& harness) {
  std::string state = stateFile;
  if (state.empty()) {
    harness_ = harness;
    char pattern[] = "/tmp/kiv-janus-server-XXXXXX";
    if (!mkdtemp(pattern)) return "no folder for the server's state";
    ownDir_ = pattern;
    if (runQuietly({harness_, "start", ownDir_}) != 0)
      return "the harness " + harness_ + " could not start a server (it needs root and the janus package)";
    state = ownDir_ + "/state.env";
  }
  std::ifstream in(state);
  std::string line;
  // Splits at the first '=': "A=b=c" stores "b=c" under "A". Lines without '=' are skipped, and a
  // repeated key keeps its last value.
  while (std::getline(in, line))
    if (auto eq = line.find('='); eq != std::string::npos) values_[line.substr(0, eq)] = line.substr(eq + 1);
  if (values_.empty()) return "no server state in " + state;
  std::string error;
  auto secret = readTokenSecret(get("KIV_JANUS_CONFIG"), &error);
  if (!secret) return "the server's token secret: " + error;
  secret_ = *secret;
  const std::string ns = "/run/netns/" + get("KIV_JANUS_NETNS");
  // Opened before setns, since afterwards this path would name the server's namespace and the way
  // back would be lost.
  home_ = ::open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
  const int fd = ::open(ns.c_str(), O_RDONLY | O_CLOEXEC);
  const bool entered = fd >= 0 && setns(fd, CLONE_NEWNET) == 0;
  // Membership of the namespace does not depend on this descriptor staying open.
  if (fd >= 0) close(fd);
  if (!entered) return "cannot enter the server's network namespace " + ns + " (root is needed)";
  setenv("KIV_JANUS_ICE_IP", get("KIV_JANUS_ICE_IP").c_str(), 1);
  return std::nullopt;
}

std::string LocalServer::get(const std::string& key) const {
  auto it = values_.find(key);
  return it == values_.end() ? std::string() : it->second;
}

std::string LocalServer::issue(const std::string& room, const std::string& name, const std::string& role,
                               const std::string& mode, const std::string& roomName, long ttl) const {
  Token token;
  token.server = get("KIV_JANUS_URL");
  token.room = room;
  token.name = name;
  token.role = role;
  token.mode = mode;
  token.roomName = roomName.empty() ? "Room " + room : roomName;
  token.recordings = get("KIV_JANUS_RECORDINGS");
  token.expiry =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count() + ttl;
  // The derived values are claims as well, so they must be in place before signing.
  token.deriveFrom(secret_);
  return token.sign(secret_);
}

std::string LocalServer::defaultHarness() {
#ifdef KIV_JANUS_HARNESS_PATH
  return KIV_JANUS_HARNESS_PATH;
#else
  return "kiv-janus-harness";
#endif
}

}  // namespace kiv::janus
