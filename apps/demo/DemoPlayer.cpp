/*
 * Plays the passes of a script one after another on the main queue's virtual clock and collects
 * the results. runDemo prepares the output folder, gives each pass a PassPlayer of its own, then
 * writes the storyboard and the log. The passes share the DemoResult, its log and a Run, so frame
 * numbers continue from one pass to the next. Within a pass, steps, captioned shots and interval
 * ticks become one list sorted by time, and the queue is run up to an item's time before the item
 * is acted on. The backend, settings and device orientation are global, so a pass puts them back
 * before the next one starts.
 */
#include "apps/demo/DemoPlayer.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "apps/demo/KeyboardPicture.h"
#include "apps/demo/LoggingSdk.h"
#include "apps/demo/OutputFolder.h"
#include "apps/demo/PhoneHost.h"
#include "apps/demo/StepPlayer.h"
#include "apps/demo/Storyboard.h"
#include "kit/core/KivVideoViewClass.h"
#include "kit/core/sdk/KivRtcFactory.h"
#include "kit/settings/KivSetting.h"
#include "sim/KivSim.h"
#include "ui/core/Device.h"
#include "ui/core/MainQueue.h"
#include "ui/core/Window.h"
#include "ui/render/FrameRenderer.h"
#include "ui/render/Renderer.h"

namespace kiv::demo {
namespace {

namespace fs = std::filesystem;

// What the passes of one run share: where files go, the storyboard, the frame numbers, and the
// frames that could not be written (reported once per reason at the end).
struct Run {
  Run(OutputFolder f, Storyboard s) : folder(std::move(f)), storyboard(std::move(s)) {}
  OutputFolder folder;
  Storyboard storyboard;
  int nextFrame = 1;
  struct Failure {
    std::string reason;
    int first = 0;
    int count = 0;
  };
  std::vector<Failure> failures;

  // Groups failures by reason, keeping the first frame number and a count: frames 3, 4 and 5
  // failing alike make one entry of 3 and 3, reported as "frame-003.png and 2 later frames".
  void frameNotWritten(int number, const std::string& reason) {
    for (auto& f : failures) {
      if (f.reason == reason) {
        ++f.count;
        return;
      }
    }
    failures.push_back({reason, number, 1});
  }
};

// Plays one pass, once. It keeps references to the pass, options, result and run, so these must
// outlive it; runDemo makes a new player for each pass.
class PassPlayer {
 public:
  PassPlayer(const DemoPass& pass, size_t index, const DemoOptions& options, DemoResult& result, Run& run)
      : pass_(pass), index_(index), options_(options), result_(result), run_(run), log_(result.log) {}

  PassOutcome play();

 private:
  void install();
  void perform(const DemoStep& step, size_t stepIndex);
  void capture(const std::string& caption);
  void problem(size_t stepIndex, const DemoStep& step, const std::string& what);

  const DemoPass& pass_;
  size_t index_;
  const DemoOptions& options_;
  DemoResult& result_;
  Run& run_;
  std::shared_ptr<SdkLog> log_;
  std::string role_;
  double start_ = 0;
  // The caption of the latest captioned step, which interval frames show after their time stamp.
  std::string lastCaption_;
  std::shared_ptr<ui::Window> window_;
  std::shared_ptr<PhoneHost> host_;
  std::shared_ptr<KivVideoViewClass> call_;
  // Handed to playStep with each step and read at the end of the pass to decide which host
  // settings must be put back.
  HostChanges changes_;
};

void PassPlayer::install() {
  sim::SimOptions simOptions;
  simOptions.scenarioDirectory = pass_.simDirectory;
  // The same simulated backend as sim::install, each rtc behind the SDK log's decorator.
  sim::install(simOptions, [log = log_](std::shared_ptr<KivRtc> rtc) -> std::shared_ptr<KivRtc> {
    return LoggingRtc::wrap(std::move(rtc), log);
  });
}

void PassPlayer::problem(size_t stepIndex, const DemoStep& step, const std::string& what) {
  // Indexes count from 0 but are shown from 1. The time is cut after one decimal, not rounded:
  // 1.25 prints as "1.250000" and becomes "1.2".
  std::string where = "pass " + std::to_string(index_ + 1) + ", step " + std::to_string(stepIndex + 1) + " at " +
                      std::to_string(step.at).substr(0, std::to_string(step.at).find('.') + 2) + " s (" +
                      describeStep(step) + "): ";
  result_.problems.push_back(where + what);
  log_->add(SdkLog::Kind::note, "missed", where + what);
}

void PassPlayer::capture(const std::string& caption) {
  window_->layoutIfNeeded();
  // Read once, so the picture and the time recorded for it refer to the same instant.
  const double now = ui::now();
  const int number = run_.nextFrame++;
  const std::string path = run_.folder.framePath(number);
  const std::string name = fs::path(path).filename().string();
  // Drawn whole by the renderer's threads (a new renderer's first frame); the surface keeps the
  // pixels after the renderer goes.
  ui::render::FrameRenderer renderer;
  ui::render::Surface surface =
      renderer.render(*window_, {.scale = options_.scale, .time = now, .background = ui::Color::black()});
  // Painted onto the finished surface, so it has to come after the render and before the encoding.
  drawKeyboard(surface, *window_, options_.scale);
  const auto png = encodePng(surface);
  const auto failed = png ? OutputFolder::write(path, *png) : std::optional<std::string>("the frame could not be drawn");
  if (failed) {
    run_.frameNotWritten(number, *failed);
    log_->add(SdkLog::Kind::note, "frame", name + " not written: " + *failed);
    return;
  }
  // Reached only when the file was written, so the frame list and the storyboard leave failed
  // frames out and their numbers can have gaps.
  result_.frames.push_back({number, index_, now - start_, caption, path});
  log_->add(SdkLog::Kind::note, "frame", name + ": " + caption);
  run_.storyboard.add(surface, std::to_string(number) + ". " + caption);
}

void PassPlayer::perform(const DemoStep& step, size_t stepIndex) {
  if (step.action != StepAction::shot) log_->add(SdkLog::Kind::user, describeStep(step));
  // A step without a caption leaves the earlier one standing. The caption is taken even if the
  // step then turns out not to be playable.
  if (!step.caption.empty()) lastCaption_ = step.caption;
  const std::string missed = playStep(step, {*window_, *call_, host_, log_}, changes_);
  if (!missed.empty()) problem(stepIndex, step, missed);
}

PassOutcome PassPlayer::play() {
  auto& queue = ui::MainQueue::main();
  auto& settings = KivSetting::shared();
  // Copied before any step runs, since a recolour step may overwrite them in the shared settings.
  const ui::Color topColor = settings.topViewColor;
  const ui::Color bottomColor = settings.bottomViewColor;
  role_ = options_.role.value_or(pass_.role);

  PassOutcome outcome;
  outcome.title = pass_.title;
  outcome.role = role_;
  log_->add(SdkLog::Kind::note, "pass " + std::to_string(index_ + 1),
            (pass_.title.empty() ? std::string() : pass_.title + ": ") + pass_.name + " as " + role_ + " in " + pass_.simName);

  install();
  window_ = ui::Window::create({390, 844}, {47, 0, 34, 0});
  host_ = std::make_shared<PhoneHost>(log_);
  const std::string token = simToken(pass_.simName, role_, pass_.name);
  // Given to the log before the call view exists, so the log has it before the call can add its
  // first line.
  log_->setSecret(token);
  start_ = queue.now();
  call_ = host_->host(window_, token);

  // A moment on the queue's clock at which something is done; `index` points into the pass's steps
  // and has no meaning for a tick.
  struct Item {
    double time;
    enum { step, shot, tick } kind;
    size_t index;
  };
  std::vector<Item> items;
  for (size_t i = 0; i < pass_.steps.size(); ++i) {
    const auto& step = pass_.steps[i];
    if (step.role && *step.role != role_) continue;
    items.push_back({start_ + step.at, Item::step, i});
    // A step at 1.5 with the default delay of 0.5 is captured at 2.0. When an interval is set,
    // captions add no shots of their own.
    if (!options_.frameInterval && !step.caption.empty()) items.push_back({start_ + step.at + step.shot, Item::shot, i});
  }
  if (options_.frameInterval) {
    // The first tick comes one interval after the start, not at 0. Repeated addition drifts, and
    // the small allowance keeps a tick due exactly at the end: three times 0.1 adds up to slightly
    // more than 0.3.
    for (double t = *options_.frameInterval; t <= pass_.end + 1e-9; t += *options_.frameInterval)
      items.push_back({start_ + t, Item::tick, 0});
  }
  // Stability settles ties by the order of insertion. A shot due at the time of the next step is
  // taken before that step, and a tick at the time of a step is taken after it.
  std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.time < b.time; });

  for (const auto& item : items) {
    queue.runUntil(item.time);
    // Looked at before each item and once more at the end, and never reset, so a room that is gone
    // by the end of the pass still counts as connected.
    if (call_->room) outcome.connected = true;
    switch (item.kind) {
      case Item::step: perform(pass_.steps[item.index], item.index); break;
      case Item::shot: capture(pass_.steps[item.index].caption); break;
      case Item::tick: {
        char stamp[16];
        std::snprintf(stamp, sizeof stamp, "%.1f s", ui::now() - start_);
        capture(lastCaption_.empty() ? std::string(stamp) : std::string(stamp) + "  " + lastCaption_);
        break;
      }
    }
  }
  queue.runUntil(start_ + pass_.end);
  if (call_->room) outcome.connected = true;

  outcome.disconnects = host_->disconnects;
  outcome.errors = host_->errors;
  outcome.lastError = host_->lastError;
  if (host_->errors > 0)
    result_.problems.push_back("pass " + std::to_string(index_ + 1) + ": the room reported an error: " + host_->lastError);

  // The host puts its own settings back for the next call, and the phone is held upright again.
  if (changes_.colours) {
    settings.updateTopOptionView(topColor);
    settings.updateBottomOptionView(bottomColor);
  }
  if (changes_.buttons) settings.configureBottomOptionList({});
  // The view and the window are released while the simulated backend is still installed, and the
  // log keeps the token until after that, so lines added during the teardown are still covered.
  call_->removeFromSuperview();
  call_.reset();
  window_.reset();
  ui::Device::current().setOrientation(ui::DeviceOrientation::portrait);
  KivRtcFactory::uninstall();
  log_->setSecret({});
  return outcome;
}

}  // namespace

DemoResult runDemo(const DemoScript& script, const DemoOptions& options) {
  DemoResult result;
  result.log = std::make_shared<SdkLog>();
  Run run(OutputFolder(options.outDir), Storyboard(script.title.empty() ? "kiv-demo" : script.title));
  result.framesDir = run.folder.framesDir();
  // A folder that cannot take files is found out before the call is played, and the outputs of
  // an earlier run never mix with this one's.
  if (auto unusable = run.folder.prepare()) {
    result.unusableOutput = *unusable;
    return result;
  }

  for (size_t i = 0; i < script.passes.size(); ++i) {
    PassPlayer player(script.passes[i], i, options, result, run);
    result.passes.push_back(player.play());
  }

  // Reported only after the last pass, when the counts are final.
  for (const auto& f : run.failures) {
    char first[32];
    std::snprintf(first, sizeof first, "frame-%03d.png", f.first);
    result.problems.push_back(std::string(first) + (f.count > 1 ? " and " + std::to_string(f.count - 1) + " later frames" : "") +
                              " could not be written to " + result.framesDir + ": " + f.reason);
  }
  if (!run.storyboard.empty()) {  // a script that captures nothing has no storyboard
    const std::string path = run.folder.storyboardPath();
    const auto png = encodePng(run.storyboard.render());
    const auto failed = png ? OutputFolder::write(path, *png) : std::optional<std::string>("it could not be drawn");
    if (failed)
      result.problems.push_back("the storyboard could not be written to " + path + ": " + *failed);
    else
      result.storyboardPath = path;
  }
  // Written after the passes have added their lines. A failure is told through `problems` alone,
  // and logPath then stays empty.
  if (auto failed = OutputFolder::write(run.folder.logPath(), result.log->text()))
    result.problems.push_back("the SDK log could not be written to " + run.folder.logPath() + ": " + *failed);
  else
    result.logPath = run.folder.logPath();
  return result;
}

}  // namespace kiv::demo
