/*
 * Lets tests reach a running Janus server, join it with phones inside the test process, and wait
 * for what happens. Server::shared() reads the state file once and enters the server's network
 * namespace, so issue, Phone::join and PrivateServer call it before anything else. A token from
 * issue goes to Phone::join, the phone records the callbacks it gets, and runUntil turns the main
 * queue until a condition on them holds. PrivateServer starts a second server from a copy of the
 * shared configuration, for tests that kill or stop one. JanusFixture resets the queue before a
 * test and closes its phones afterwards.
 */
#include "tests/janus/JanusTestSupport.h"

#include <fcntl.h>
#include <libsoup/soup.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <sstream>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>

#include "ui/core/MainQueue.h"
#include "ui/core/NotificationCenter.h"
#include "ui/testing/StateReset.h"

// GLib leaves its first quark block behind on purpose once GStreamer has made more quarks than it
// holds. The block was made by GLib's library constructor, which only a full unwind shows, so that
// the "_dl_init" suppression (tests/support/LsanSuppressions.cpp) can match it.
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }

namespace kiv::janus::testing {

std::string Server::get(const std::string& key) const {
  auto it = values.find(key);
  return it == values.end() ? std::string() : it->second;
}

std::string Server::secret() const {
  std::string error;
  auto s = readTokenSecret(get("KIV_JANUS_CONFIG"), &error);
  return s.value_or("");
}

// Needs KIV_JANUS_PID in the state file: get() gives an empty string for a missing key, and
// std::stol throws on that.
pid_t Server::pid() const { return static_cast<pid_t>(std::stol(get("KIV_JANUS_PID"))); }

const Server& Server::shared() {
  static const Server server = [] {
    Server s;
    const char* path = std::getenv("KIV_JANUS_STATE");
    if (!path) path = KIV_JANUS_STATE_FILE;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
      // Splits at the first '=' so that a value may hold more of them: "A=b=c" gives key "A" and
      // value "b=c". A line without one is skipped.
      auto eq = line.find('=');
      if (eq != std::string::npos) s.values[line.substr(0, eq)] = line.substr(eq + 1);
    }
    if (s.values.empty()) {
      ADD_FAILURE() << "the server's state file " << path << " is missing (did the fixture start?)";
      return s;
    }
    const std::string ns = "/run/netns/" + s.get("KIV_JANUS_NETNS");
    int fd = open(ns.c_str(), O_RDONLY | O_CLOEXEC);
    // setns moves only the calling thread. Threads and processes it starts later inherit the
    // namespace, so the first call to shared() must come before them.
    if (fd < 0 || setns(fd, CLONE_NEWNET) != 0) ADD_FAILURE() << "cannot enter the network namespace " << ns;
    if (fd >= 0) close(fd);
    // For child processes, which get it through environ; Phone::join reads the value from the
    // state instead.
    setenv("KIV_JANUS_ICE_IP", s.get("KIV_JANUS_ICE_IP").c_str(), 1);
    return s;
  }();
  return server;
}

std::string freshRoom(const std::string& prefix) {
  static std::mt19937_64 random{std::random_device{}()};
  return prefix + "-" + std::to_string(getpid()) + "-" + std::to_string(random() % 1000000000);
}

std::string issue(const std::string& room, const std::string& name, const std::string& role, const std::string& mode,
                  long ttl, const std::string& serverUrl, const std::string& roomName) {
  const Server& server = Server::shared();
  Token token;
  token.server = serverUrl.empty() ? server.url() : serverUrl;
  token.room = room;
  token.name = name;
  token.role = role;
  token.mode = mode;
  token.roomName = roomName.empty() ? "Room " + room : roomName;
  token.recordings = server.get("KIV_JANUS_RECORDINGS");
  // An absolute time in Unix seconds: at 1000 with a ttl of 600 the token expires at 1600.
  token.expiry = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count() + ttl;
  const std::string secret = server.secret();
  token.deriveFrom(secret);
  return token.sign(secret);
}

// Returns without waiting for the server's answer. When joinRoom gives no stream, the caller still
// gets a phone, with a null stream.
std::shared_ptr<Phone> Phone::join(const std::string& token, JanusOptions options) {
  Server::shared();
  if (options.iceAddress.empty()) options.iceAddress = Server::shared().get("KIV_JANUS_ICE_IP");
  auto phone = std::make_shared<Phone>();
  phone->rtc = std::make_shared<JanusRtc>(options);
  phone->stream = phone->rtc->joinRoom(token, phone, json::object(), json::object(), std::nullopt);
  if (phone->stream) phone->stream->setDelegate(phone);
  return phone;
}

std::vector<Received> Phone::named(const std::string& callback) const {
  std::vector<Received> out;
  for (const auto& r : received)
    if (r.callback == callback) out.push_back(r);
  return out;
}

void Phone::roomDidConnect(const std::shared_ptr<KivRoom>& r, const KivPayload& d) {
  // room is set here, so a test may use it only once roomDidConnect has arrived.
  room = r;
  keep("roomDidConnect", d);
}

void Phone::roomDidAddedStream(const std::shared_ptr<KivRoom>&, const std::shared_ptr<KivStream>& s) {
  // A null stream is recorded as JSON null, so count() still sees the callback.
  keep("roomDidAddedStream", s ? json(s->streamId()) : json());
}

void Phone::roomDidPublishStream(const std::shared_ptr<KivRoom>&, const std::shared_ptr<KivStream>& s) {
  keep("roomDidPublishStream", s ? json(s->streamId()) : json());
}

void Phone::roomDidSubscribeStream(const std::shared_ptr<KivRoom>&, const std::shared_ptr<KivStream>& s) {
  keep("roomDidSubscribeStream", s ? json(s->streamId()) : json());
}

namespace {

int freePort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  int port = 0;
  // The port in addr is zero, which asks the kernel to pick a free one; getsockname then reads
  // back which. On failure the result is 0.
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
    port = ntohs(addr.sin_port);
  close(fd);
  return port;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The info request, the same readiness check the harness makes.
bool answersInfo(int httpPort) {
  SoupSession* session = soup_session_new_with_options("timeout", 1u, nullptr);
  const std::string url = "http://127.0.0.1:" + std::to_string(httpPort) + "/janus/info";
  SoupMessage* message = soup_message_new("GET", url.c_str());
  // Blocks for the reply; while the server is not yet listening the body is null, which counts as
  // not ready.
  GBytes* body = soup_session_send_and_read(session, message, nullptr, nullptr);
  const bool ok = body && soup_message_get_status(message) == SOUP_STATUS_OK;
  if (body) g_bytes_unref(body);
  g_object_unref(message);
  g_object_unref(session);
  return ok;
}

}  // namespace

PrivateServer::PrivateServer() {
  const Server& server = Server::shared();
  const std::filesystem::path shared = std::filesystem::path(server.get("KIV_JANUS_CONFIG")).parent_path();
  char pattern[] = "/tmp/kiv-janus-private-XXXXXX";
  dir_ = mkdtemp(pattern) ? pattern : "";
  httpPort_ = freePort();
  wsPort_ = freePort();
  for (const auto& entry : std::filesystem::directory_iterator(shared)) {
    std::string text = readFile(entry.path());
    text = std::regex_replace(text, std::regex(R"(configs_folder = "[^"]*")"), "configs_folder = \"" + dir_ + "\"");
    // The \b keeps this off "ws_port = 1": '_' is a word character, so there is no boundary before
    // "port" there. That line is left to the next replacement.
    text = std::regex_replace(text, std::regex(R"(\bport = \d+)"), "port = " + std::to_string(httpPort_));
    text = std::regex_replace(text, std::regex(R"(ws_port = \d+)"), "ws_port = " + std::to_string(wsPort_));
    std::ofstream(dir_ + "/" + entry.path().filename().string()) << text;
  }
}

PrivateServer::~PrivateServer() {
  // The server goes first, since its configuration and log lie in the directory removed next.
  stop();
  if (!dir_.empty()) std::filesystem::remove_all(dir_);
}

bool PrivateServer::start() {
  const std::string log = dir_ + "/janus.log";
  const char* argv[] = {"janus", "-F", dir_.c_str(), "-L", log.c_str(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const int spawned = posix_spawnp(&pid_, "janus", &actions, nullptr, const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    // kill() and stop() take a pid_ of zero or less to mean that there is no child.
    pid_ = -1;
    return false;
  }
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < end) {
    if (answersInfo(httpPort_)) return true;
    usleep(50000);
  }
  // The child may still be running here; pid_ is kept, so stop() can end it.
  return false;
}

void PrivateServer::kill(int signal) {
  if (pid_ <= 0) return;
  ::kill(pid_, signal);
  // A stop takes effect when the kernel next schedules the server, which on a busy machine can be
  // after the test's next request was answered: wait until the child is really stopped.
  if (signal == SIGSTOP) {
    int status = 0;
    // Without WUNTRACED, waitpid would report only an exit and block on a stopped child. EINTR
    // just repeats the wait.
    while (waitpid(pid_, &status, WUNTRACED) < 0 && errno == EINTR) {
    }
  }
}

void PrivateServer::stop() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGCONT);
  ::kill(pid_, SIGKILL);
  // Also reaps a child that kill() has already ended, since kill() keeps pid_.
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

std::string PrivateServer::url() const { return "ws://127.0.0.1:" + std::to_string(wsPort_) + "/"; }

bool runUntil(const std::function<bool()>& done, double seconds) {
  auto& queue = ui::MainQueue::main();
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    const double left = std::chrono::duration<double>(end - std::chrono::steady_clock::now()).count();
    if (left <= 0) return false;
    double next = queue.runDueRealTime();
    if (done()) return true;
    double wait = next < 0 ? left : std::min(next, left);
    // The cap rechecks done() at least every 50 ms while idle, even if nothing is posted: with the
    // next timer in 0.2 s and 3 s left, the wait is 0.05 s.
    queue.waitForPost(std::min(wait, 0.05));
  }
  return true;
}

void runFor(double seconds) {
  runUntil([] { return false; }, seconds);
}

void JanusFixture::SetUp() {
  ui::testing::resetMainQueue();
  ui::testing::resetNotificationCenter();
  if (Server::shared().values.empty()) GTEST_SKIP() << "no server";
}

void JanusFixture::TearDown() {
  // Every phone leaves, so that the server holds no session of this test afterwards.
  for (auto& phone : phones_)
    if (auto call = phone->call()) call->close();
  // Turns the queue so that the closes can take effect while the phones still exist; the shorter
  // run below handles what their release leaves behind.
  runFor(0.2);
  phones_.clear();
  runFor(0.1);
}

std::shared_ptr<Phone> JanusFixture::connected(const std::string& token, JanusOptions options) {
  if (!media_) options.media.enabled = false;
  auto phone = Phone::join(token, std::move(options));
  // Stored before the wait, so TearDown closes the phone even when the join fails.
  phones_.push_back(phone);
  // An error ends the wait too, so a refused join fails at once and not after 15 s.
  EXPECT_TRUE(runUntil([&] { return phone->count("roomDidConnect") > 0 || phone->count("roomDidError") > 0; }, 15))
      << "no answer to the join";
  EXPECT_EQ(phone->count("roomDidError"), 0u) << (phone->count("roomDidError") ? phone->named("roomDidError")[0].payload.dump() : "");
  return phone;
}

}  // namespace kiv::janus::testing
