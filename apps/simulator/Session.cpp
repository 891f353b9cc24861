#include "apps/simulator/Session.h"

#include <cmath>

#include "apps/demo/Finger.h"
#include "apps/demo/PhoneHost.h"
#include "kit/chat/KivChatViewListView.h"
#include "kit/core/KivVideoViewClass.h"
#include "ui/controls/Keyboard.h"
#include "ui/controls/TextView.h"
#include "ui/core/Device.h"
#include "ui/core/MainQueue.h"
#include "ui/core/Window.h"
#include "ui/table/ScrollView.h"

namespace kiv::simulator {
namespace {

double distance(ui::Point a, ui::Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The scroll view that a touch at `p` would scroll: the nearest one above the view hit there.
std::shared_ptr<ui::ScrollView> scrollViewAt(ui::Window& window, ui::Point p) {
  for (auto v = window.hitTest(p); v; v = v->superview())
    if (auto scroll = std::dynamic_pointer_cast<ui::ScrollView>(v); scroll && scroll->isScrollEnabled()) return scroll;
  return nullptr;
}

// Whether a finger going down at `p` would reach `scroll` without a control taking the touch.
bool freeSpot(ui::Window& window, const ui::ScrollView& scroll, ui::Point p) {
  auto hit = window.hitTest(p);
  if (!hit || !hit->isDescendant(&scroll)) return false;
  for (const ui::View* v = hit.get(); v && v != &scroll; v = v->superview().get())
    if (v->handlesTouchesItself()) return false;
  return true;
}

// A spot near `p` in `scroll` where a finger can start a drag that only scrolls: `p` itself, else
// along its row, else above or below it.
std::optional<ui::Point> dragSpot(ui::Window& window, const ui::ScrollView& scroll, ui::Point p) {
  if (freeSpot(window, scroll, p)) return p;
  const ui::Rect frame = scroll.convert(scroll.bounds(), nullptr);
  for (double dy : {0.0, -12.0, 12.0, -24.0, 24.0})
    for (double fx = 0.05; fx < 1; fx += 0.1) {
      const ui::Point q{frame.x() + frame.width() * fx, p.y + dy};
      if (frame.contains(q) && freeSpot(window, scroll, q)) return q;
    }
  return std::nullopt;
}

// Taps `target` when a finger can reach it (found, on screen, not covered); false, touching
// nothing, when it cannot.
bool tapIfReachable(ui::Window& window, KivVideoViewClass& call, const std::string& target) {
  demo::Finger finger(window, call);
  ui::Point p;
  std::shared_ptr<ui::View> view;
  if (!finger.point(target, &p, nullptr, &view) || !view) return false;
  auto hit = window.hitTest(p);
  if (!hit || !hit->isDescendant(view.get())) return false;
  return finger.tap(target).empty();
}

}  // namespace

Session::Session(const DevicePreset& device, const std::string& token, std::unique_ptr<Recorder> recorder)
    : recorder_(std::move(recorder)) {
  window_ = ui::Window::create(device.size, device.insets);
  host_ = std::make_shared<demo::PhoneHost>();
  start_ = ui::now();
  call_ = host_->host(window_, token);
}

Session::~Session() {
  call_->removeFromSuperview();
  call_.reset();
  window_.reset();
  ui::Device::current().setOrientation(ui::DeviceOrientation::portrait);
}

double Session::elapsed() const { return ui::now() - start_; }

// --- The finger ---

void Session::touchDown(ui::Point p) {
  flushWheel();
  if (touch_) touchCancel();
  Touch touch{p, elapsed(), {}, p, 0};
  // Named before the touch: the touch itself may change what is on screen.
  if (recorder_) touch.target = demo::Finger(*window_, *call_).nameAt(p);
  touch_ = touch;
  window_->sendTouch(ui::TouchPhase::began, p);
}

void Session::touchMove(ui::Point p) {
  if (!touch_) return;
  touch_->last = p;
  touch_->travelled = std::max(touch_->travelled, distance(p, touch_->down));
  window_->sendTouch(ui::TouchPhase::moved, p);
}

void Session::touchUp(ui::Point p) {
  if (!touch_) return;
  Touch touch = *touch_;
  touch_.reset();
  touch.travelled = std::max(touch.travelled, distance(p, touch.down));
  window_->sendTouch(ui::TouchPhase::ended, p);
  recordTouch(touch, p);
}

void Session::touchCancel() {
  if (!touch_) return;
  Touch touch = *touch_;
  touch_.reset();
  window_->sendTouch(ui::TouchPhase::cancelled, touch.last);
  // What the touch did while it was down (a button acts as it goes down) is kept.
  recordTouch(touch, touch.last);
}

void Session::recordTouch(const Touch& touch, ui::Point up) {
  if (!recorder_ || touch.target.empty()) return;
  if (touch.travelled < kTapSlop) {
    recorder_->tap(touch.at, touch.target);
  } else if (touch.target == "preview") {
    // The preview follows the finger's place, not its movement: a demo drag from the centre to
    // where the finger lifted leaves it where this one did.
    recorder_->drag(touch.at, "preview", up);
  } else {
    recorder_->drag(touch.at, demo::Finger::pointTarget(touch.down), up);
  }
}

bool Session::scroll(ui::Point at, double dx, double dy) {
  auto view = scrollViewAt(*window_, at);
  if (!view) return false;
  view->scrollBy(dx, dy);
  if (!recorder_) return true;
  const double now = elapsed();
  // Wheel clicks close together over one scroll view are one drag.
  if (wheel_ && (wheel_->view.lock() != view || now - wheel_->last > 0.5)) flushWheel();
  if (!wheel_) {
    auto spot = dragSpot(*window_, *view, at);
    if (!spot) {
      recorder_->warn("a wheel scroll over no spot a finger could drag from was left out");
      return true;
    }
    wheel_ = Wheel{view, *spot, {}, now, now};
  }
  wheel_->moved.x += dx;
  wheel_->moved.y += dy;
  wheel_->last = now;
  return true;
}

void Session::flushWheel() {
  if (!wheel_) return;
  const Wheel wheel = *wheel_;
  wheel_.reset();
  if (recorder_ && distance(wheel.moved, {}) >= kTapSlop)
    recorder_->drag(wheel.at, demo::Finger::pointTarget(wheel.from),
                    {wheel.from.x + wheel.moved.x, wheel.from.y + wheel.moved.y});
}

// --- The keyboard ---

std::shared_ptr<ui::TextView> Session::textInput() const {
  auto input = ui::TextView::currentFirstResponder();
  if (!input || input->window() != window_.get()) return nullptr;
  return input;
}

void Session::typeText(const std::string& text) {
  auto input = textInput();
  if (!input || text.empty()) return;
  flushWheel();
  input->insertText(text);
  if (recorder_) recorder_->type(elapsed(), text);
}

void Session::deleteBackward() {
  auto input = textInput();
  if (!input) return;
  const bool hadText = !input->text().empty();
  input->deleteBackward();
  if (recorder_ && hadText) recorder_->deleteBackward();
}

void Session::pressReturn(bool newline) {
  auto input = textInput();
  if (!input) return;
  const auto& chat = call_->kivChatView;
  if (!newline && chat && input == chat->textView) {
    flushWheel();
    const double at = elapsed();
    if (tapIfReachable(*window_, *call_, "chat:send") && recorder_) recorder_->tap(at, "chat:send");
    return;
  }
  typeText("\n");
}

bool Session::toggleKeyboard() {
  if (!textInput()) return false;
  auto& keyboard = ui::Keyboard::shared();
  const ui::Size size = window_->bounds().size;
  if (keyboard.isVisible()) {
    window_->setKeyboardFrame(std::nullopt);
    keyboard.hide(size);
  } else {
    window_->setKeyboardFrame(ui::Keyboard::shownFrame(size));
    keyboard.show(size);
  }
  if (recorder_) recorder_->warn("the keyboard shown or hidden by key was left out");
  return true;
}

// --- The phone ---

void Session::rotate(bool landscape) {
  if (landscape == window_->isLandscape()) return;
  flushWheel();
  if (call_->window() == window_.get()) {
    demo::rotatePhone(*window_, *call_, landscape);
  } else {
    window_->rotate(landscape);  // the host's own screen follows by its autoresizing
  }
  if (recorder_) recorder_->rotate(elapsed(), landscape);
}

bool Session::isLandscape() const { return window_->isLandscape(); }

bool Session::endCall() {
  if (hasEnded() || !call_->room) return false;
  flushWheel();
  const double at = elapsed();
  if (tapIfReachable(*window_, *call_, "bottom:endCall")) {
    if (recorder_) recorder_->tap(at, "bottom:endCall");
  } else {
    call_->didTapDisconnect(false);
    if (recorder_) recorder_->warn("the call was ended while the end-call button was out of reach: left out");
  }
  return true;
}

bool Session::hasEnded() const { return host_->disconnects > 0 || host_->errors > 0; }
bool Session::joinFailed() const { return host_->errors > 0; }
std::string Session::joinError() const { return host_->lastErrorText; }

void Session::finishRecording() {
  flushWheel();
  if (recorder_) recorder_->finish(elapsed());
}

}  // namespace kiv::simulator
