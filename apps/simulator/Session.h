#pragma once
// One call on the simulated phone: a window of the device's size, the host (kiv-demo's
// PhoneHost) and the kit's call view made with the room token, and the person's input as the
// phone gets it: one finger, the keyboard's text, Return, rotation. Input is in window points;
// the window's own touch delivery does the rest, so what a person does here is what a finger
// does on a phone. With a Recorder, every action is also written down as a demo scenario step.
//
// No display is needed: kiv-simulator's window feeds a Session, and so can a test.
#include <memory>
#include <optional>
#include <string>

#include "apps/simulator/Devices.h"
#include "apps/simulator/Recorder.h"
#include "ui/core/Geometry.h"

namespace ui {
class ScrollView;
class TextView;
class Window;
}  // namespace ui

namespace kiv {
class KivVideoViewClass;
namespace demo {
class PhoneHost;
}
}  // namespace kiv

namespace kiv::simulator {

class Session {
 public:
  // Creates the window and the call view (which starts joining through the installed backend).
  // `token` is handed to the call view only. `recorder` may be null.
  Session(const DevicePreset& device, const std::string& token, std::unique_ptr<Recorder> recorder = nullptr);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  ui::Window& window() { return *window_; }
  const ui::Window& window() const { return *window_; }
  const std::shared_ptr<KivVideoViewClass>& call() const { return call_; }
  const demo::PhoneHost& host() const { return *host_; }
  Recorder* recorder() { return recorder_.get(); }
  // Seconds of main-queue time since the call view was created.
  double elapsed() const;

  // --- The finger (window points) ---
  void touchDown(ui::Point p);
  void touchMove(ui::Point p);
  void touchUp(ui::Point p);
  // The touch is lost (the window lost the pointer): the window cancels it.
  void touchCancel();
  bool isTouching() const { return touch_.has_value(); }
  // A scroll wheel over `at`: the scroll view there follows a finger that moved by (dx, dy)
  // points, clamped as a drag is. False when no scroll view is there.
  bool scroll(ui::Point at, double dx, double dy);
  // Distance under which a touch counts as a tap rather than a drag.
  static constexpr double kTapSlop = 10;

  // --- The keyboard ---
  // The text view that is first responder in this window, if any.
  std::shared_ptr<ui::TextView> textInput() const;
  // Text the keyboard produced (one key or a composed sequence), into the text input.
  void typeText(const std::string& text);
  void deleteBackward();
  // Return: in the chat, taps its Send button as a finger would; with `newline`, or in any other
  // text view, types a line break.
  void pressReturn(bool newline);
  // Shows or hides the on-screen keyboard while a text view has it (a hardware keyboard's
  // toggle): the text view stays first responder. False when no text view has the keyboard.
  bool toggleKeyboard();

  // --- The phone ---
  // Turns the phone (the window, the device orientation and the call view, as the tests turn
  // it). Nothing happens when it already stands that way.
  void rotate(bool landscape);
  bool isLandscape() const;
  // Ends the call the way the end-call button does: taps the button when a finger can reach it,
  // else makes the bottom bar's own call. False when there is no call to end (not joined yet,
  // or over).
  bool endCall();
  // The host was told the call ended or could not be joined.
  bool hasEnded() const;
  bool joinFailed() const;
  // The words of the join error the host was told, if any.
  std::string joinError() const;

  // Ends the recording at this moment (the pass runs until a second after it).
  void finishRecording();

 private:
  struct Touch {
    ui::Point down;
    double at = 0;
    std::string target;  // what the touch went down on, when recording
    ui::Point last;
    double travelled = 0;  // the farthest the finger got from where it went down
  };
  struct Wheel {
    std::weak_ptr<ui::ScrollView> view;
    ui::Point from;  // a spot in the scroll view a finger can drag from
    ui::Point moved;
    double at = 0;
    double last = 0;
  };
  void recordTouch(const Touch& touch, ui::Point up);
  void flushWheel();

  std::shared_ptr<ui::Window> window_;
  std::shared_ptr<demo::PhoneHost> host_;
  std::shared_ptr<KivVideoViewClass> call_;
  std::unique_ptr<Recorder> recorder_;
  double start_ = 0;
  std::optional<Touch> touch_;
  std::optional<Wheel> wheel_;
};

}  // namespace kiv::simulator
