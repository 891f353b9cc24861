#pragma once
// The demo's finger: it finds what a scenario step names on the phone's screen, the way a test
// robot does (from the views' frames, converted to window coordinates), and touches it through
// the window's touch delivery. It never calls the kit's handlers.
//
// Targets (see apps/demo/README.md): "screen", "preview", "bottom:<button>", "top:<button>",
// "picker:<device>", "row:<clientId>:<audio|video|chat|leave>", "panel:close",
// "chat:<input|send|back>", "menu:<entry name>", "request:<name>:<accept|deny|release>", and
// "point:<x>,<y>" (a window point, for a touch on nothing a name can give).
#include <memory>
#include <string>

#include "ui/core/Geometry.h"

namespace ui {
class View;
class Window;
}  // namespace ui

namespace kiv {
class KivVideoViewClass;
}

namespace kiv::demo {

class Finger {
 public:
  Finger(ui::Window& window, KivVideoViewClass& call) : window_(window), call_(call) {}

  // Each returns an empty text when the touch was made, else what stood in the way.
  std::string tap(const std::string& target);
  std::string drag(const std::string& target, ui::Point to);
  // Types as the keyboard does, into the text view that is first responder.
  std::string type(const std::string& text);

  // The view a target names, or null with `why` set. "screen", "panel:close" and "point:" name
  // points, not views: see point().
  std::shared_ptr<ui::View> find(const std::string& target, std::string* why) const;
  // The window point a finger would touch for the target, and in `view` (when given) the view
  // found for it (null for "screen", "panel:close" and "point:").
  bool point(const std::string& target, ui::Point* where, std::string* why,
             std::shared_ptr<ui::View>* view = nullptr) const;

  // The name of what a touch at window point `p` lands on, as a target that, touched again in
  // the same state, reaches the same thing: a named target when one holds the view hit there
  // (checked through find()), "screen" for the video, "panel:close" for the view of an open
  // panel that the finger touches for that target, else "point:<x>,<y>". Look before the touch: a touch may change what is on screen.
  std::string nameAt(ui::Point p) const;
  // "point:<x>,<y>" with the coordinates rounded to a tenth of a point.
  static std::string pointTarget(ui::Point p);

 private:
  bool freeScreenPoint(ui::Point* where) const;
  bool panelBackdropPoint(ui::Point* where, std::string* why) const;
  ui::Window& window_;
  KivVideoViewClass& call_;
};

}  // namespace kiv::demo
