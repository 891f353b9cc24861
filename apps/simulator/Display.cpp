#include "apps/simulator/Display.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "apps/simulator/Devices.h"
#include "ui/core/Log.h"

namespace kiv::simulator {
namespace {

int pixels(double points, double scale) { return std::max(1, static_cast<int>(std::lround(points * scale))); }

}  // namespace

std::unique_ptr<Display> Display::open(const std::string& title, ui::Size points, double scale, std::string* error) {
  auto fail = [&](std::string why) -> std::unique_ptr<Display> {
    if (error) *error = std::move(why);
    return nullptr;
  };
  // The window is a phone, not a game: leave the desktop's compositor and screen saver alone.
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  SDL_SetHint(SDL_HINT_APP_NAME, "kiv-simulator");
  // Frames are drawn on the CPU: SDL's software renderer shows them without a GL context (and
  // its threads, on a machine without a GPU). SDL_RENDER_DRIVER chooses another.
  SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, "software", SDL_HINT_DEFAULT);
  SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
  // Without a desktop, SDL would fall back to drawing nowhere (or onto the console): unless a
  // video driver is asked for by name, only a desktop's display will do.
  auto set = [](const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
  };
  const bool driverChosen = set("SDL_VIDEODRIVER");
  if (!driverChosen && !set("DISPLAY") && !set("WAYLAND_DISPLAY"))
    return fail("no display to open a window on (DISPLAY is not set: run it on a desktop, or under Xvfb)");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail(std::string("cannot open a window on the display: ") + SDL_GetError());
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  if (!driverChosen && driver != "x11" && driver != "wayland" && driver != "cocoa" && driver != "windows") {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
    return fail("cannot open a window on the display (SDL offers only its \"" + driver + "\" driver)");
  }
  std::unique_ptr<Display> d(new Display);
  if (!(scale > 0)) {
    SDL_Rect usable{0, 0, 0, 0};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0) usable = {0, 0, 1024, 768};
    scale = fittingScale(points, {double(usable.w), double(usable.h)});
  }
  d->scale_ = scale;
  d->points_ = points;
  d->window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, pixels(points.width, scale),
                                pixels(points.height, scale), SDL_WINDOW_ALLOW_HIGHDPI);
  if (!d->window_) return fail(std::string("cannot open a window: ") + SDL_GetError());
  d->renderer_ = SDL_CreateRenderer(d->window_, -1, 0);
  if (!d->renderer_) return fail(std::string("cannot draw into the window: ") + SDL_GetError());
  d->wakeEvent_ = SDL_RegisterEvents(1);
  if (d->wakeEvent_ == static_cast<uint32_t>(-1)) return fail("SDL has no user event type left");
  // Typing goes to the phone only while one of its text views has the keyboard.
  SDL_StopTextInput();
  return d;
}

Display::~Display() {
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  SDL_Quit();
}

void Display::resize(ui::Size points) {
  if (points == points_) return;
  points_ = points;
  SDL_SetWindowSize(window_, pixels(points.width, scale_), pixels(points.height, scale_));
  // Turned, the window may no longer fit where it stood.
  SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

double Display::pixelScale() const {
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || points_.width <= 0) return scale_;
  // A high-density screen draws more pixels than the window has; otherwise (and while a new
  // window size has not arrived yet) frames are drawn at the window's own scale.
  const double ratio = w / points_.width;
  return ratio > scale_ * 1.01 ? ratio : scale_;
}

double Display::refreshRate() const {
  SDL_DisplayMode mode;
  if (SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate > 0) return mode.refresh_rate;
  return 60;
}

std::string Display::rendererName() const {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer_, &info) != 0 || !info.name) return "unknown";
  return info.name;
}

bool Display::present(const ui::render::Surface& frame, const std::vector<cairo_rectangle_int_t>* changed) {
  if (!frame.valid()) return false;
  cairo_surface_t* surface = frame.get();
  cairo_surface_flush(surface);
  const int w = cairo_image_surface_get_width(surface);
  const int h = cairo_image_surface_get_height(surface);
  bool whole = changed == nullptr;
  if (!texture_ || w != textureWidth_ || h != textureHeight_) {
    whole = true;
    if (texture_) SDL_DestroyTexture(texture_);
    // Cairo's ARGB32 is a native-endian 32-bit word per pixel, as SDL's ARGB8888.
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
    if (!texture_) {
      ui::log::debug("kiv-simulator: no texture of {} x {}: {}", w, h, SDL_GetError());
      return false;
    }
    textureWidth_ = w;
    textureHeight_ = h;
  }
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  bool uploaded = true;
  if (whole) {
    uploaded = SDL_UpdateTexture(texture_, nullptr, data, stride) == 0;
  } else {
    for (const auto& r : *changed) {
      const int x0 = std::max(0, r.x), y0 = std::max(0, r.y);
      const int x1 = std::min(w, r.x + r.width), y1 = std::min(h, r.y + r.height);
      if (x1 <= x0 || y1 <= y0) continue;
      const SDL_Rect rect{x0, y0, x1 - x0, y1 - y0};
      uploaded = SDL_UpdateTexture(texture_, &rect, data + static_cast<ptrdiff_t>(y0) * stride + x0 * 4, stride) == 0 && uploaded;
    }
  }
  if (!uploaded || SDL_RenderCopy(renderer_, texture_, nullptr, nullptr) != 0) {
    ui::log::debug("kiv-simulator: the frame could not be shown: {}", SDL_GetError());
    return false;
  }
  SDL_RenderPresent(renderer_);
  return true;
}

void Display::setTextInput(bool on, std::optional<ui::Rect> area) {
  if (on && area) {
    SDL_Rect rect{static_cast<int>(area->x() * scale_), static_cast<int>(area->y() * scale_),
                  static_cast<int>(area->width() * scale_), static_cast<int>(area->height() * scale_)};
    SDL_SetTextInputRect(&rect);
  }
  if (on == textInput_) return;
  textInput_ = on;
  if (on) {
    SDL_StartTextInput();
  } else {
    SDL_StopTextInput();
  }
}

void Display::hide() { SDL_HideWindow(window_); }

void Display::setTitle(const std::string& title) { SDL_SetWindowTitle(window_, title.c_str()); }

}  // namespace kiv::simulator
