#pragma once
// kiv-simulator's desktop window (SDL2): a window the size of the phone's screen at a window
// scale, a streaming texture the frames are uploaded into, and the conversion from window
// pixels to the phone's points. One Display at a time: it owns SDL's video subsystem.
#include <SDL.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/core/Geometry.h"
#include "ui/render/Renderer.h"

namespace kiv::simulator {

class Display {
 public:
  // Opens a window of `points` at `scale` window pixels per point; a scale of 0 picks the largest
  // one at which the phone fits the desktop turned either way. Null, with `error` set to a
  // sentence a person can act on, when there is no display or the window cannot be made.
  static std::unique_ptr<Display> open(const std::string& title, ui::Size points, double scale, std::string* error);
  ~Display();
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;

  // The phone turned: the window takes the new size at the same scale.
  void resize(ui::Size points);
  ui::Size points() const { return points_; }
  // Window pixels per point (what the mouse reports in).
  double scale() const { return scale_; }
  // Drawing pixels per point: the scale frames are rendered at (larger than scale() on a
  // high-density screen).
  double pixelScale() const;
  ui::Point toPoints(double x, double y) const { return {x / scale_, y / scale_}; }
  // The display's refresh rate in Hz (60 when it does not say).
  double refreshRate() const;
  // The renderer SDL chose ("software", "opengl", ...).
  std::string rendererName() const;

  // Uploads the frame into the window's texture and shows it. False when SDL fails (the reason
  // is logged at debug level). With `changed`, only those pixel rectangles are uploaded (the
  // texture holds the frame before); a new texture takes the whole frame.
  bool present(const ui::render::Surface& frame, const std::vector<cairo_rectangle_int_t>* changed = nullptr);

  // Text input from the desktop's keyboard (and input method) on or off; `area` (points) tells
  // the input method where the text is, for its candidate window.
  void setTextInput(bool on, std::optional<ui::Rect> area);
  bool textInputOn() const { return textInput_; }

  // The event type that wakes the window's event wait when other threads post to the main queue.
  uint32_t wakeEventType() const { return wakeEvent_; }
  void hide();
  void setTitle(const std::string& title);

  SDL_Window* window() const { return window_; }

 private:
  Display() = default;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int textureWidth_ = 0, textureHeight_ = 0;
  ui::Size points_;
  double scale_ = 1;
  uint32_t wakeEvent_ = 0;
  bool textInput_ = false;
};

}  // namespace kiv::simulator
