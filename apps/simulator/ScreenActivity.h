#pragma once
// What on a screen changes with time alone, so a window knows when to draw again although nothing
// happened: views in the middle of an animation and sliding switches move every frame; spinners
// and image animations step; player views (the views that draw their own content: video) show a
// new picture at the video's frame rate.
#include <limits>

namespace ui {
class View;
}

namespace kiv::simulator {

struct ScreenActivity {
  bool moving = false;  // a frame at every refresh
  bool video = false;   // a player view is on screen
  // Seconds between the steps of a spinner or an image animation on screen, the shortest of
  // them (infinity: none).
  double stepPeriod = std::numeric_limits<double>::infinity();
};

// Looks at every view of `root`'s tree that is drawn (not hidden, not transparent) at main-queue
// time `time`.
ScreenActivity scanActivity(const ui::View& root, double time);

}  // namespace kiv::simulator
