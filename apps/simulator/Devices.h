#pragma once
// The phones kiv-simulator can show: a screen size in points, upright, with the screen's safe-area
// insets, and the window scale that fits one on a desktop.
#include <string>
#include <vector>

#include "ui/core/Geometry.h"

namespace kiv::simulator {

struct DevicePreset {
  std::string name;  // what --device takes, e.g. "390x844"
  ui::Size size;     // points, portrait
  ui::EdgeInsets insets;
  std::string description;
};

// In order of size; the first is the default.
const std::vector<DevicePreset>& devicePresets();
// The preset of that name, or null.
const DevicePreset* findDevice(const std::string& name);
// The preset names, comma-separated, for messages.
std::string deviceNames();

// Window scales the simulator offers, largest first.
const std::vector<double>& windowScales();
// The largest window scale at which the phone fits `desktop` (usable pixels) turned either way,
// with `margin` pixels kept free on each axis for the window's title bar and edges; the smallest
// scale when none fits.
double fittingScale(ui::Size phone, ui::Size desktop, double margin = 48);

}  // namespace kiv::simulator
