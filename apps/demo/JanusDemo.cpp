/*
 * Plays one fixed lecture against a Janus server in real time. runJanusDemo prepares the output
 * folder, opens the server, lets a Stage play the call, then writes the storyboard and the log.
 * The Stage is the moderator's phone in this process, while the other participants are Peer child
 * processes that take commands as lines on their standard input. Their actions arrive in their own
 * time, so the Stage waits for conditions with a deadline and keeps the main queue running
 * meanwhile. A missed deadline is recorded as a problem and the lecture goes on, except that
 * without a connection it goes straight to the teardown.
 */
#include "apps/demo/JanusDemo.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "apps/demo/KeyboardPicture.h"
#include "apps/demo/LoggingSdk.h"
#include "apps/demo/OutputFolder.h"
#include "apps/demo/PhoneHost.h"
#include "apps/demo/StepPlayer.h"
#include "apps/demo/Storyboard.h"
#include "janus/Call.h"
#include "janus/KivJanus.h"
#include "janus/tools/LocalServer.h"
#include "kit/core/KivVideoViewClass.h"
#include "kit/core/sdk/KivRtcFactory.h"
#include "kit/settings/KivParticipantModelObject.h"
#include "ui/core/MainQueue.h"
#include "ui/core/Window.h"
#include "ui/render/FrameRenderer.h"
#include "ui/render/Renderer.h"

// The environment of this process, passed on to the peers; POSIX leaves the declaration to the
// program.
extern char** environ;

namespace kiv::demo {
namespace {

namespace fs = std::filesystem;

// A scripted peer: kiv-janus-party in a process of its own, commanded through its standard input.
class Peer {
 public:
  Peer(std::string name, const std::string& program, const std::string& tokenFile) : name_(std::move(name)) {
    int in[2];
    // Close-on-exec keeps these descriptors out of peers started later, which would otherwise hold
    // an earlier peer's pipe open. The copy that dup2 makes as descriptor 0 does not carry the
    // flag and so survives in the child.
    if (pipe2(in, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // The peer gets the path of its token file rather than the token, since a process's arguments
    // show up in process listings.
    const char* argv[] = {program.c_str(), tokenFile.c_str(), nullptr};
    // posix_spawn returns an error number, and after a failure the pid has no defined value, so it
    // is set back to -1 for started() and end() to test.
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, const_cast<char* const*>(argv), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    stdin_ = in[1];
  }
  ~Peer() { end(); }
  bool started() const { return pid_ > 0; }
  const std::string& name() const { return name_; }
  void say(const std::string& command) {
    if (stdin_ < 0) return;
    const std::string line = command + "\n";
    [[maybe_unused]] auto written = write(stdin_, line.data(), line.size());
  }
  // Leaves the call and waits (up to 5 s) for the process to end; kills it after that.
  void end() {
    // Makes a second call harmless: a peer ended during the play is passed over when its
    // destructor calls this again.
    if (pid_ <= 0) return;
    say("leave");
    for (int i = 0; i < 100; ++i) {
      // With WNOHANG the call returns 0 while the process still runs and the pid once it has been
      // collected. 100 rounds of 50 ms make the 5 s. After collection the pid may be given to
      // another process, so it is forgotten at once.
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        break;
      }
      usleep(50000);
    }
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      // Waits without a limit, because a killed process still has to be collected or it stays
      // behind as a zombie.
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
    if (stdin_ >= 0) close(stdin_);
    stdin_ = -1;
  }

 private:
  std::string name_;
  pid_t pid_ = -1;
  int stdin_ = -1;
};

// The moderator's side of the lecture. It keeps references to the options, result, folder and
// storyboard, all owned by runJanusDemo, and counts its own frames from 1.
class Stage {
 public:
  Stage(const DemoOptions& options, DemoResult& result, OutputFolder& folder, Storyboard& storyboard)
      : options_(options), result_(result), folder_(folder), storyboard_(storyboard), log_(result.log) {}

  void play(const janus::LocalServer& server, const JanusDemoOptions& janus);

 private:
  bool waitFor(const std::function<bool()>& done, double seconds);
  // The condition never holds, so this runs the main queue for the whole time; a plain sleep would
  // hold up the call's own work.
  void pause(double seconds) { waitFor([] { return false; }, seconds); }
  void capture(const std::string& caption);
  void tap(const std::string& target);
  std::string rows() const;
  void problem(const std::string& what) {
    result_.problems.push_back(what);
    log_->add(SdkLog::Kind::note, "missed", what);
  }

  const DemoOptions& options_;
  DemoResult& result_;
  OutputFolder& folder_;
  Storyboard& storyboard_;
  std::shared_ptr<SdkLog> log_;
  std::shared_ptr<ui::Window> window_;
  std::shared_ptr<PhoneHost> host_;
  std::shared_ptr<KivVideoViewClass> call_;
  HostChanges changes_;
  double start_ = 0;
  int nextFrame_ = 1;
};

// Runs the main queue until `done` holds (true) or the time is up (false). The condition is tested
// first, so one that already holds returns without touching the queue. The steady clock keeps the
// deadline independent of changes to the system time.
bool Stage::waitFor(const std::function<bool()>& done, double seconds) {
  auto& queue = ui::MainQueue::main();
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    const double next = queue.runDueRealTime();
    if (done()) return true;
    // A negative `next` is taken as no known time to wake. The cap of 0.05 s has the condition and
    // the deadline looked at again about every 50 ms, even if nothing is posted.
    queue.waitForPost(next < 0 ? 0.05 : std::min(next, 0.05));
  }
  return true;
}

// The listed names joined for the log and for problem texts, such as "Ada King, Bo Li"; a row
// without a name shows as "?", and there is no text before the call view exists.
std::string Stage::rows() const {
  std::string out;
  if (!call_) return out;
  for (const auto& p : call_->participantList) {
    if (!p) continue;
    out += (out.empty() ? "" : ", ") + p->name.value_or("?");
  }
  return out;
}

void Stage::capture(const std::string& caption) {
  window_->layoutIfNeeded();
  const int number = nextFrame_++;
  const std::string path = folder_.framePath(number);
  const std::string name = fs::path(path).filename().string();
  // Drawn whole by the renderer's threads (a new renderer's first frame); the surface keeps the
  // pixels after the renderer goes.
  ui::render::FrameRenderer renderer;
  ui::render::Surface surface =
      renderer.render(*window_, {.scale = options_.scale, .time = ui::now(), .background = ui::Color::black()});
  drawKeyboard(surface, *window_, options_.scale);
  const auto png = encodePng(surface);
  if (const auto failed = png ? OutputFolder::write(path, *png) : std::optional<std::string>("the frame could not be drawn")) {
    // Unlike the simulated run, each failed frame is reported by itself, not grouped by reason.
    problem(name + " could not be written to " + folder_.framesDir() + ": " + *failed);
    return;
  }
  result_.frames.push_back({number, 0, ui::now() - start_, caption, path});
  log_->add(SdkLog::Kind::note, "frame", name + ": " + caption);
  // Puts the participant list beside each frame in the log, so the log also shows who was listed
  // at that moment.
  log_->add(SdkLog::Kind::note, "rows", rows());
  storyboard_.add(surface, std::to_string(number) + ". " + caption);
}

// Wraps the target in a step like those of a script, so that playStep makes the touch in both
// kinds of demo. The layout comes first because targets are found from the views' frames.
void Stage::tap(const std::string& target) {
  DemoStep step;
  step.action = StepAction::tap;
  step.target = target;
  log_->add(SdkLog::Kind::user, describeStep(step));
  window_->layoutIfNeeded();
  if (const std::string missed = playStep(step, {*window_, *call_, host_, log_}, changes_); !missed.empty())
    problem(describeStep(step) + ": " + missed);
}

void Stage::play(const janus::LocalServer& server, const JanusDemoOptions& janus) {
  PassOutcome outcome;
  outcome.title = "A lecture on a Janus server";
  outcome.role = "moderator";

  // The process id keeps two runs against the same server at one time out of each other's room.
  const std::string room = "demo-" + std::to_string(getpid());
  // mkdtemp replaces the X characters in place, so this must be a writable array and not a pointer
  // to a literal.
  char pattern[] = "/tmp/kiv-demo-tokens-XXXXXX";
  const std::string tokens = mkdtemp(pattern) ? pattern : "/tmp";

  janus::install({}, [log = log_](std::shared_ptr<KivRtc> rtc) -> std::shared_ptr<KivRtc> {
    return LoggingRtc::wrap(std::move(rtc), log);
  });
  window_ = ui::Window::create({390, 844}, {47, 0, 34, 0});
  host_ = std::make_shared<PhoneHost>(log_);
  const std::string token = server.issue(room, "Ada King", "moderator", "lecture", "Physics 101");
  log_->setSecret(token);
  log_->add(SdkLog::Kind::note, "pass 1", outcome.title + ": Ada King as moderator, peers in other processes");
  ui::MainQueue::main().runDueRealTime();
  start_ = ui::now();
  call_ = host_->host(window_, token);

  std::vector<std::unique_ptr<Peer>> peers;
  auto rowCount = [&] { return call_ ? call_->participantList.size() : 0u; };
  // Either a room or an error ends the wait, so a refused call does not use up the 20 s; the
  // second test then tells the two apart.
  if (!waitFor([&] { return call_->room != nullptr || host_->errors > 0; }, 20) || !call_->room) {
    problem("the call did not connect to the server" + (host_->errors ? ": " + host_->lastError : std::string()));
  } else {
    outcome.connected = true;
    pause(0.5);
    capture("Ada King opens the lecture on the Janus server");

    for (const char* name : {"Bo Li", "Cy Lee", "Dee Park"}) {
      // Numbered by the peers made so far: 0.token for Bo Li, 1.token for Cy Lee, 2.token for Dee
      // Park.
      const std::string file = tokens + "/" + std::to_string(peers.size()) + ".token";
      std::ofstream(file) << server.issue(room, name, "participant", "lecture", "Physics 101") << "\n";
      chmod(file.c_str(), 0600);
      // Held by pointer, so growth of the vector never copies or moves a Peer, whose destructor
      // ends its process.
      peers.push_back(std::make_unique<Peer>(name, janus.party, file));
      if (!peers.back()->started()) problem("the peer program " + janus.party + " could not be started");
    }
    // Four rows are Ada King and the three peers.
    if (!waitFor([&] { return rowCount() >= 4; }, 30)) problem("the peers did not all arrive (rows: " + rows() + ")");
    // Their cameras: the talker view shows each peer's live video once its pictures arrive.
    auto seeingEveryone = [] {
      auto media = janus::lastCall();
      // Asks for at least three parties and five pictures from each, so that no face is still
      // missing when the frame is taken.
      if (!media || media->parties().size() < 3) return false;
      for (const auto& p : media->parties())
        if (media->framesFrom(p.clientId) < 5) return false;
      return true;
    };
    if (!waitFor(seeingEveryone, 15)) problem("the peers' video did not all arrive");
    pause(0.5);
    capture("Three peers in other processes joined, their cameras live");
    tap("top:participants");
    pause(0.8);
    capture("The participant list: everyone the server has in the room");
    tap("panel:close");
    pause(0.5);

    peers[0]->say("chat Hello from Bo's own process");
    pause(1.0);
    capture("Bo's message arrives over the server");
    peers[1]->say("raise");
    pause(1.2);
    capture("Cy raises a hand");
    tap("top:requests");
    pause(0.8);
    capture("The raised hands");
    tap("request:Cy Lee:accept");
    pause(1.0);
    capture("Cy has the floor");
    tap("panel:close");
    peers[0]->say("mute");
    pause(1.6);
    capture("Bo mutes the microphone");
    // The entry stays in the vector, which leaves the other indexes valid. end() blocks this
    // thread, so the main queue stands still until the process is gone; the wait below then lets
    // the departure arrive.
    peers[2]->end();
    if (!waitFor([&] { return rowCount() == 3; }, 10)) problem("Dee's departure did not arrive (rows: " + rows() + ")");
    pause(0.6);
    capture("Dee Park left the room");
    tap("bottom:endCall");
    // The result is not tested here; a disconnect that never came shows as a count of 0 in the
    // outcome.
    waitFor([&] { return host_->disconnects > 0; }, 10);
    pause(PhoneHost::kEndScreenDelay + 0.3);
    capture("The call has ended");
  }

  peers.clear();  // each leaves and ends, or is killed
  outcome.disconnects = host_->disconnects;
  outcome.errors = host_->errors;
  outcome.lastError = host_->lastError;
  if (host_->errors > 0) result_.problems.push_back("the room reported an error: " + host_->lastError);
  result_.passes.push_back(outcome);
  if (call_) call_->removeFromSuperview();
  call_.reset();
  window_.reset();
  // Lets the queue finish work left over from the released view while the backend is still
  // installed.
  pause(0.2);
  KivRtcFactory::uninstall();
  log_->setSecret({});
  std::error_code ignored;
  fs::remove_all(tokens, ignored);
}

}  // namespace

std::string defaultHarness() { return janus::LocalServer::defaultHarness(); }

std::string defaultParty() {
  // Beside the running program (the build folder or the install's bin folder).
  std::error_code ec;
  // On Linux this link names the running program's file, so the lookup does not depend on the
  // current folder.
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const fs::path beside = self.parent_path() / "kiv-janus-party";
    if (fs::exists(beside, ec)) return beside.string();
  }
  return "kiv-janus-party";
}

DemoResult runJanusDemo(const DemoOptions& options, const JanusDemoOptions& janus) {
  DemoResult result;
  result.log = std::make_shared<SdkLog>();
  OutputFolder folder(options.outDir);
  Storyboard storyboard("kiv-demo on a Janus server");
  result.framesDir = folder.framesDir();
  if (auto unusable = folder.prepare()) {
    result.unusableOutput = *unusable;
    return result;
  }
  {
    // The server object lives only inside this block, so it is gone before the storyboard and the
    // log are written.
    janus::LocalServer server;
    // open() returns a reason when it fails. No stage is played then, the storyboard stays empty
    // and is skipped, and the log is still written.
    if (auto why = server.open(janus.stateFile, janus.harness)) {
      result.problems.push_back("no server: " + *why);
    } else {
      Stage stage(options, result, folder, storyboard);
      stage.play(server, janus);
    }
  }
  if (!storyboard.empty()) {
    const std::string path = folder.storyboardPath();
    const auto png = encodePng(storyboard.render());
    if (const auto failed = png ? OutputFolder::write(path, *png) : std::optional<std::string>("it could not be drawn"))
      result.problems.push_back("the storyboard could not be written to " + path + ": " + *failed);
    else
      result.storyboardPath = path;
  }
  if (auto failed = OutputFolder::write(folder.logPath(), result.log->text()))
    result.problems.push_back("the SDK log could not be written to " + folder.logPath() + ": " + *failed);
  else
    result.logPath = folder.logPath();
  return result;
}

}  // namespace kiv::demo
