#include "apps/demo/DemoPlayer.h"

#include <algorithm>
#include <cmath>
#include <cctype>
#include <cstdio>
#include <filesystem>

#include "apps/demo/Finger.h"
#include "apps/demo/LoggingSdk.h"
#include "apps/demo/OutputFolder.h"
#include "apps/demo/Storyboard.h"
#include "kit/chrome/KivToastView.h"
#include "kit/core/KivVideoStateDelegate.h"
#include "kit/core/KivVideoViewClass.h"
#include "kit/core/sdk/KivRtcFactory.h"
#include "kit/settings/KivResources.h"
#include "kit/settings/KivSetting.h"
#include "sim/KivSim.h"
#include "ui/controls/Button.h"
#include "ui/controls/Keyboard.h"
#include "ui/controls/Label.h"
#include "ui/core/Device.h"
#include "ui/core/MainQueue.h"
#include "ui/core/Window.h"
#include "ui/render/Renderer.h"

namespace kiv::demo {
namespace {

namespace fs = std::filesystem;

// The host application: it hears how the call ends and, as a phone app would, takes the call
// view off the screen a moment later and shows its own screen with what it was told.
class DemoHost final : public KivVideoStateDelegate, public std::enable_shared_from_this<DemoHost> {
 public:
  explicit DemoHost(std::shared_ptr<SdkLog> log) : log_(std::move(log)) {}
  void attach(std::weak_ptr<ui::Window> window, std::weak_ptr<KivVideoViewClass> call) {
    window_ = std::move(window);
    call_ = std::move(call);
  }
  void disconnectWithResponse(const std::optional<nlohmann::json>& response) override {
    ++disconnects;
    log_->add(SdkLog::Kind::host, "disconnectWithResponse", response ? response->dump() : "(none)");
    std::string detail = "disconnectWithResponse";
    if (response && response->is_array() && !response->empty() && (*response)[0].is_object() &&
        (*response)[0].contains("msg") && (*response)[0]["msg"].is_string())
      detail += ": " + (*response)[0]["msg"].get<std::string>();
    showEndScreen("Call ended", detail);
  }
  void connectErrorWithReason(const std::optional<nlohmann::json>& reason) override {
    ++errors;
    lastError = reason ? reason->dump() : "(none)";
    log_->add(SdkLog::Kind::host, "connectErrorWithReason", lastError);
    showEndScreen("Could not join", "connectErrorWithReason");
  }
  int disconnects = 0;
  int errors = 0;
  std::string lastError;

 private:
  void showEndScreen(const std::string& title, const std::string& detail) {
    ui::asyncAfter(kEndScreenDelay, ui::weakly(shared_from_this(), [title, detail](DemoHost& host) {
                     auto window = host.window_.lock();
                     if (!window) return;
                     if (auto call = host.call_.lock()) call->removeFromSuperview();
                     auto screen = ui::View::create();
                     screen->setFrame(window->bounds());
                     screen->setAutoresizingMask(ui::Autoresizing::flexibleWidth | ui::Autoresizing::flexibleHeight);
                     screen->setBackgroundColor(ui::Color::rgba(0.11, 0.12, 0.16));
                     const double w = window->bounds().width();
                     const double mid = window->bounds().height() / 2;
                     auto heading = ui::Label::create();
                     heading->setText(title);
                     heading->setFont(ui::Font::boldSystemFont(28));
                     heading->setTextColor(ui::Color::white());
                     heading->setTextAlignment(ui::TextAlignment::center);
                     heading->setFrame({20, mid - 50, w - 40, 40});
                     auto line = ui::Label::create();
                     line->setText("The app was told: " + detail);
                     line->setFont(ui::Font::systemFont(15));
                     line->setTextColor(ui::Color::white(0.8));
                     line->setTextAlignment(ui::TextAlignment::center);
                     line->setNumberOfLines(0);
                     line->setFrame({20, mid, w - 40, 60});
                     screen->addSubview(heading);
                     screen->addSubview(line);
                     window->addSubview(screen);
                   }));
  }
  static constexpr double kEndScreenDelay = 0.4;
  std::shared_ptr<SdkLog> log_;
  std::weak_ptr<ui::Window> window_;
  std::weak_ptr<KivVideoViewClass> call_;
};

// The renderer draws the view tree only; the on-screen keyboard is the system's. Frames show a
// plain keyboard where the window says it is, so a screen with the keyboard up reads as one.
void drawKeyboard(const ui::render::Surface& surface, const ui::Window& window, double scale) {
  const auto& keyboard = ui::Keyboard::shared();
  if (!keyboard.isVisible() || !surface.valid()) return;
  const ui::Rect k = keyboard.frame();
  if (k.height() <= 0 || k.y() >= window.bounds().height()) return;
  cairo_t* cr = cairo_create(surface.get());
  cairo_scale(cr, scale, scale);
  cairo_rectangle(cr, k.x(), k.y(), k.width(), k.height());
  cairo_set_source_rgb(cr, 0.82, 0.83, 0.86);
  cairo_fill(cr);
  const char* rows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
  const double gap = 6;
  const double keyW = (k.width() - gap * 11) / 10;
  const double keyH = std::min(42.0, (k.height() - gap * 6) / 5);
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, keyH * 0.45);
  auto key = [&](double x, double y, double w, const std::string& label, double shade) {
    const double r = 5;
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + keyH - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + keyH - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, shade, shade, shade);
    cairo_fill(cr);
    cairo_text_extents_t ext;
    cairo_text_extents(cr, label.c_str(), &ext);
    cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
    cairo_move_to(cr, x + (w - ext.width) / 2 - ext.x_bearing, y + (keyH - ext.height) / 2 - ext.y_bearing);
    cairo_show_text(cr, label.c_str());
  };
  double y = k.y() + gap + 2;
  for (int row = 0; row < 3; ++row) {
    const std::string letters = rows[row];
    const double rowW = letters.size() * keyW + (letters.size() - 1) * gap;
    double x = k.x() + (k.width() - rowW) / 2;
    for (char c : letters) {
      key(x, y, keyW, std::string(1, c), 1.0);
      x += keyW + gap;
    }
    y += keyH + gap * 1.8;
  }
  const double side = keyW * 2 + gap;
  key(k.x() + gap, y, side, "123", 0.68);
  key(k.x() + gap * 2 + side, y, k.width() - 2 * side - gap * 4, "space", 1.0);
  key(k.x() + k.width() - gap - side, y, side, "send", 0.68);
  cairo_destroy(cr);
  cairo_surface_mark_dirty(surface.get());
}

std::string encodeName(const std::string& name) {
  std::string out;
  char buf[4];
  for (unsigned char c : name) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.') {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    }
  }
  return out;
}

std::string describeStep(const DemoStep& step) {
  switch (step.action) {
    case StepAction::shot: return "shot";
    case StepAction::tap: return "tap " + step.target;
    case StepAction::drag:
      return "drag " + step.target + " to (" + std::to_string(int(step.to.x)) + ", " + std::to_string(int(step.to.y)) + ")";
    case StepAction::type: return "type " + nlohmann::json(step.text).dump();
    case StepAction::rotate: return step.landscape ? "rotate to landscape" : "rotate to portrait";
    case StepAction::recolour: return "recolour the bars";
    case StepAction::hostButtons: return "replace the bottom buttons";
  }
  return "step";
}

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

class PassPlayer {
 public:
  PassPlayer(const DemoPass& pass, size_t index, const DemoOptions& options, DemoResult& result, Run& run)
      : pass_(pass), index_(index), options_(options), result_(result), run_(run), log_(result.log) {}

  PassOutcome play();

 private:
  void install();
  void perform(const DemoStep& step, size_t stepIndex);
  void capture(const std::string& caption);
  void hostButtons(const DemoStep& step);
  void problem(size_t stepIndex, const DemoStep& step, const std::string& what);

  const DemoPass& pass_;
  size_t index_;
  const DemoOptions& options_;
  DemoResult& result_;
  Run& run_;
  std::shared_ptr<SdkLog> log_;
  std::string role_;
  double start_ = 0;
  std::string lastCaption_;
  std::shared_ptr<ui::Window> window_;
  std::shared_ptr<DemoHost> host_;
  std::shared_ptr<KivVideoViewClass> call_;
  bool recoloured_ = false;
  bool replacedButtons_ = false;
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
  const int number = run_.nextFrame++;
  const std::string path = run_.folder.framePath(number);
  const std::string name = fs::path(path).filename().string();
  auto surface = ui::render::renderToSurface(*window_, {.scale = options_.scale, .time = now, .background = ui::Color::black()});
  drawKeyboard(surface, *window_, options_.scale);
  const auto png = encodePng(surface);
  const auto failed = png ? OutputFolder::write(path, *png) : std::optional<std::string>("the frame could not be drawn");
  if (failed) {
    run_.frameNotWritten(number, *failed);
    log_->add(SdkLog::Kind::note, "frame", name + " not written: " + *failed);
    return;
  }
  result_.frames.push_back({number, index_, now - start_, caption, path});
  log_->add(SdkLog::Kind::note, "frame", name + ": " + caption);
  run_.storyboard.add(surface, std::to_string(number) + ". " + caption);
}

void PassPlayer::hostButtons(const DemoStep& step) {
  KivSetting::ButtonList list;
  std::weak_ptr<KivVideoViewClass> call = call_;
  auto log = log_;
  for (const auto& spec : step.buttons) {
    auto button = ui::Button::create();
    button->setTag(spec.tag);
    if (!spec.title.empty()) {
      button->setTitle(spec.title);
      button->titleLabel()->setFont(ui::Font::boldSystemFont(22));
      button->setBackgroundColor(ui::Color::rgba(0.0, 0.48, 1.0));
      button->setCornerRadius(8);
    }
    if (!spec.image.empty()) button->setImage(loadImage(spec.image));
    if (!spec.selectedImage.empty()) button->setImage(loadImage(spec.selectedImage), ui::ControlState::selected);
    if (!spec.toast.empty()) {
      const std::string label = spec.title.empty() ? "tag " + std::to_string(spec.tag) : spec.title;
      button->addTarget(host_, "hostButtonTapped", ui::ControlEvent::touchDown,
                        [call, log, label, toast = spec.toast](ui::Control&) {
                          log->add(SdkLog::Kind::host, "own button tapped", nlohmann::json(label).dump());
                          if (auto view = call.lock()) KivToastView::show(view, toast, 1.0);
                        });
    }
    list.push_back(button);
  }
  log_->add(SdkLog::Kind::host, "configureBottomOptionList", std::to_string(list.size()) + " buttons");
  KivSetting::shared().configureBottomOptionList(list);
  replacedButtons_ = true;
}

void PassPlayer::perform(const DemoStep& step, size_t stepIndex) {
  if (step.action != StepAction::shot) log_->add(SdkLog::Kind::user, describeStep(step));
  if (!step.caption.empty()) lastCaption_ = step.caption;
  // The finger acts on the screen as it is shown, and a phone lays the window out for every
  // frame it shows, whether or not the demo captures one.
  window_->layoutIfNeeded();
  Finger finger(*window_, *call_);
  std::string missed;
  switch (step.action) {
    case StepAction::shot: break;
    case StepAction::tap: missed = finger.tap(step.target); break;
    case StepAction::drag: missed = finger.drag(step.target, step.to); break;
    case StepAction::type: missed = finger.type(step.text); break;
    case StepAction::rotate:
      // The window turns and the host keeps the call view covering it.
      window_->rotate(step.landscape);
      call_->setFrame(window_->bounds());
      break;
    case StepAction::recolour:
      if (step.top) KivSetting::shared().updateTopOptionView(*step.top);
      if (step.bottom) KivSetting::shared().updateBottomOptionView(*step.bottom);
      log_->add(SdkLog::Kind::host, "updateTopOptionView/updateBottomOptionView");
      recoloured_ = true;
      break;
    case StepAction::hostButtons: hostButtons(step); break;
  }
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
  host_ = std::make_shared<DemoHost>(log_);
  const std::string token = "sim:" + pass_.simName + "?role=" + role_ + "&name=" + encodeName(pass_.name);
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
  if (recoloured_) {
    settings.updateTopOptionView(topColor);
    settings.updateBottomOptionView(bottomColor);
  }
  if (replacedButtons_) settings.configureBottomOptionList({});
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
  if (auto failed = OutputFolder::write(run.folder.logPath(), result.log->text()))
    result.problems.push_back("the SDK log could not be written to " + run.folder.logPath() + ": " + *failed);
  else
    result.logPath = run.folder.logPath();
  return result;
}

}  // namespace kiv::demo
