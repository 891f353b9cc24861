#pragma once
// The renderer draws the view tree only; the on-screen keyboard is the system's. Hosts that show
// a phone's screen (kiv-demo's frames, kiv-simulator's window) draw this plain keyboard where the
// toolkit's keyboard says it is, so a screen with the keyboard up reads as one.
#include "ui/render/Renderer.h"

namespace ui {
class Window;
}

namespace kiv::demo {

// Draws the keyboard over `surface` (the window rendered at `scale`) when it is shown and on
// screen; otherwise leaves the surface alone.
void drawKeyboard(const ui::render::Surface& surface, const ui::Window& window, double scale);

}  // namespace kiv::demo
