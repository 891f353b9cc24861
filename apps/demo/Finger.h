#pragma once
// The demo's finger: it finds what a scenario step names on the phone's screen, the way a test
// robot does (from the views' frames, converted to window coordinates), and touches it through
// the window's touch delivery. It never calls the kit's handlers.
//
// Targets (see apps/demo/README.md): "screen", "preview", "bottom:<button>", "top:<button>",
// "picker:<device>", "row:<clientId>:<audio|video|chat|leave>", "panel:close",
// "chat:<input|send|back>", "menu:<entry name>", "request:<name>:<accept|deny|release>".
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

  // The view a target names, or null with `why` set. "screen" and "panel:close" name points, not
  // views: see point().
  std::shared_ptr<ui::View> find(const std::string& target, std::string* why) const;
  // The window point a finger would touch for the target, and in `view` (when given) the view
  // found for it (null for "screen" and "panel:close").
  bool point(const std::string& target, ui::Point* where, std::string* why,
             std::shared_ptr<ui::View>* view = nullptr) const;

 private:
  bool freeScreenPoint(ui::Point* where) const;
  bool panelBackdropPoint(ui::Point* where, std::string* why) const;
  ui::Window& window_;
  KivVideoViewClass& call_;
};

}  // namespace kiv::demo
