#include "apps/demo/DemoPlayer.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "apps/demo/KeyboardPicture.h"
#include "apps/demo/LoggingSdk.h"
#include "apps/demo/PhoneHost.h"
#include "apps/demo/StepPlayer.h"
#include "kit/core/KivVideoViewClass.h"
#include "kit/core/sdk/KivRtcFactory.h"
#include "kit/settings/KivSetting.h"
#include "sim/KivSim.h"
#include "ui/core/Device.h"
#include "ui/core/MainQueue.h"
#include "ui/core/Window.h"
#include "ui/render/ContactSheet.h"
#include "ui/render/Renderer.h"

namespace kiv::demo {
namespace {

namespace fs = std::filesystem;

class PassPlayer {
 public:
  PassPlayer(const DemoPass& pass, size_t index, const DemoOptions& options, DemoResult& result,
             ui::render::ContactSheet& sheet)
      : pass_(pass), index_(index), options_(options), result_(result), sheet_(sheet), log_(result.log) {}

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
  ui::render::ContactSheet& sheet_;
  std::shared_ptr<SdkLog> log_;
  std::string role_;
  double start_ = 0;
  std::string lastCaption_;
  std::shared_ptr<ui::Window> window_;
  std::shared_ptr<PhoneHost> host_;
  std::shared_ptr<KivVideoViewClass> call_;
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
  std::string where = "pass " + std::to_string(index_ + 1) + ", step " + std::to_string(stepIndex + 1) + " at " +
                      std::to_string(step.at).substr(0, std::to_string(step.at).find('.') + 2) + " s (" +
                      describeStep(step) + "): ";
  result_.problems.push_back(where + what);
  log_->add(SdkLog::Kind::note, "missed", where + what);
}

void PassPlayer::capture(const std::string& caption) {
  window_->layoutIfNeeded();
  const double now = ui::now();
  const int number = static_cast<int>(result_.frames.size()) + 1;
  char name[32];
  std::snprintf(name, sizeof name, "frame-%03d.png", number);
  const std::string path = (fs::path(result_.framesDir) / name).string();
  auto surface = ui::render::renderToSurface(*window_, {.scale = options_.scale, .time = now, .background = ui::Color::black()});
  drawKeyboard(surface, *window_, options_.scale);
  if (!ui::render::writePng(surface, path)) {
    result_.problems.push_back("frame " + std::to_string(number) + " could not be written to " + path);
    return;
  }
  DemoFrame frame{number, index_, now - start_, caption, path};
  result_.frames.push_back(frame);
  log_->add(SdkLog::Kind::note, "frame", std::string(name) + ": " + caption);
  // The sheet shrinks every frame to a column anyway: a 1x picture keeps it small in memory.
  auto small = ui::render::renderToSurface(*window_, {.scale = 1, .time = now, .background = ui::Color::black()});
  drawKeyboard(small, *window_, 1);
  sheet_.add(small, std::to_string(number) + ". " + caption);
}

void PassPlayer::perform(const DemoStep& step, size_t stepIndex) {
  if (step.action != StepAction::shot) log_->add(SdkLog::Kind::user, describeStep(step));
  if (!step.caption.empty()) lastCaption_ = step.caption;
  const std::string missed = playStep(step, {*window_, *call_, host_, log_}, changes_);
  if (!missed.empty()) problem(stepIndex, step, missed);
}

PassOutcome PassPlayer::play() {
  auto& queue = ui::MainQueue::main();
  auto& settings = KivSetting::shared();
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
  log_->setSecret(token);
  start_ = queue.now();
  call_ = KivVideoViewClass::create(token, host_);
  call_->setFrame(window_->bounds());
  call_->setAutoresizingMask(ui::Autoresizing::flexibleWidth | ui::Autoresizing::flexibleHeight);
  window_->addSubview(call_);
  host_->attach(window_, call_);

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
    if (!options_.frameInterval && !step.caption.empty()) items.push_back({start_ + step.at + step.shot, Item::shot, i});
  }
  if (options_.frameInterval) {
    for (double t = *options_.frameInterval; t <= pass_.end + 1e-9; t += *options_.frameInterval)
      items.push_back({start_ + t, Item::tick, 0});
  }
  std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.time < b.time; });

  for (const auto& item : items) {
    queue.runUntil(item.time);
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
  result.framesDir = (fs::path(options.outDir) / "frames").string();
  result.storyboardPath = (fs::path(options.outDir) / "storyboard.png").string();
  result.logPath = (fs::path(options.outDir) / "sdk-log.txt").string();

  // Frames of an earlier run would mix with this one's.
  std::error_code ec;
  fs::create_directories(result.framesDir, ec);
  for (const auto& item : fs::directory_iterator(result.framesDir, ec)) {
    const std::string name = item.path().filename().string();
    if (name.rfind("frame-", 0) == 0 && item.path().extension() == ".png") fs::remove(item.path(), ec);
  }

  std::string title = script.title.empty() ? "kiv-demo" : script.title;
  ui::render::ContactSheet sheet({.columns = 6, .title = title});
  for (size_t i = 0; i < script.passes.size(); ++i) {
    PassPlayer player(script.passes[i], i, options, result, sheet);
    result.passes.push_back(player.play());
  }
  if (sheet.empty()) {
    result.storyboardPath.clear();  // a script that captures nothing has no storyboard
  } else if (!sheet.writePng(result.storyboardPath)) {
    result.problems.push_back("the storyboard could not be written to " + result.storyboardPath);
  }
  if (!result.log->writeTo(result.logPath)) result.problems.push_back("the SDK log could not be written");
  return result;
}

}  // namespace kiv::demo
